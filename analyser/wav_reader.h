// Reading the audio of a RIFF WAVE file (plain or extensible): 16-, 24- and
// 32-bit integer PCM and 32-bit float, any channel count, mixed down to one
// channel for the measures. Window-free; fed only the bytes of the file, it
// never reads past them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct WavAudio
{
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    std::vector<float> mono; // the channels' mean, full scale -1 .. 1
};

// False, with the reason in `problem` (a short phrase for the report), for
// anything but a WAV file of a supported sample format with audio in it. A
// data chunk cut short keeps the whole frames it has.
bool ReadWavAudio(const unsigned char* bytes, std::size_t size, WavAudio* audio, std::string* problem);
