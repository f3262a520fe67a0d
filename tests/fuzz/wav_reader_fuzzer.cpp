// libFuzzer entry for the WAV reader: any bytes must give either audio or a
// reason, never a read outside them (the sanitizers watch).
#include "wav_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WavAudio audio;
    std::string problem;
    bool read = ReadWavAudio(data, size, &audio, &problem);
    if ((read && audio.mono.empty()) || (!read && problem.empty()))
        __builtin_trap();
    return 0;
}
