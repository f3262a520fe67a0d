// libFuzzer entry for the checker's decoding: any bytes, whatever container
// they claim to be, must give either a stream or a reason, never a crash, a
// read outside them or a hang (the sanitizers and libFuzzer's timeout watch).
#include "audio_decoder.h"
#include "spectrogram.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceDecoderLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SpectrogramBuilder picture;
    bool started = false;
    DecodeSink sink;
    sink.start = [&](const DecodedStream& stream) {
        if (stream.format.sampleRate <= 0 || stream.format.channels < 1)
            __builtin_trap();
        StartSpectrogram(&picture, stream.format.sampleRate, stream.format.channels, stream.expectedFrames);
        started = true;
        return true;
    };
    sink.block = [&](const float* interleaved, std::size_t frames) {
        if (!started || frames == 0)
            __builtin_trap();
        FeedSpectrogram(&picture, interleaved, frames);
    };
    DecodeOutcome outcome = DecodeAudioBytes(data, size, sink);
    if (!outcome.opened && outcome.problem.empty())
        __builtin_trap();
    if (started)
        FinishSpectrogram(picture);
    return 0;
}
