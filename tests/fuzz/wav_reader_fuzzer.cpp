// libFuzzer entry for the WAV reader: any bytes must give either audio or a
// reason, never a read outside them (the sanitizers watch); and read in
// pieces (of a size the first byte chooses, as a program reading in blocks
// hands them on), the same frames or the same reason.
#include "wav_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WavAudio audio;
    std::string problem;
    bool read = ReadWavAudio(data, size, &audio, &problem);
    if ((read && audio.mono.empty()) || (!read && problem.empty()))
        __builtin_trap();

    std::size_t piece = size > 0 ? 1 + data[0] % 16 : 1;
    WavStream stream;
    std::size_t frames = 0;
    for (std::size_t at = 0; at < size; at += piece)
    {
        std::size_t count = size - at < piece ? size - at : piece;
        std::vector<std::uint8_t> copy(data + at, data + at + count);
        PushWavBytes(&stream, copy.data(), copy.size(), [&frames](const float*, std::size_t got) { frames += got; });
    }
    std::string pieceProblem;
    bool pieceRead = EndWavStream(&stream, &pieceProblem);
    if (pieceRead != read || pieceProblem != problem || (read && frames != audio.mono.size()))
        __builtin_trap();
    return 0;
}
