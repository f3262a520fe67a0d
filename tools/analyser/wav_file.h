// Reading the audio of a 16-bit PCM WAV file, mixed down to one channel.
// Window-free, tested natively as well.
#pragma once

#include <string>
#include <vector>

struct WavAudio
{
    int sampleRate;
    int channels;
    std::vector<float> mono; // -1 .. 1
};

// Parses the bytes of a whole file. False, with the reason in `problem`, for
// anything but a RIFF WAVE file of 16-bit PCM with audio in it.
bool ReadPcmWav(const std::string& bytes, WavAudio* audio, std::string* problem);
