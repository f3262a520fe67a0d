// TrellvaneA's WAV reader: each sample format, the extensible header, chunk
// layouts, and truncated or malformed files, as a table.
#include "wav_reader.h"

#include "analyser/wav_test_files.h"
#include "common/case_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

std::string Extensible(int channels, int rate, int bits, int realTag)
{
    std::string body = FormatBody(0xFFFE, channels, rate, bits) + LittleBytes(22, 2) + LittleBytes(static_cast<std::uint32_t>(bits), 2) +
                       LittleBytes(3, 4) + LittleBytes(static_cast<std::uint32_t>(realTag), 2) +
                       std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    return WavChunk("fmt ", body);
}

std::string FloatBytes(float value)
{
    std::uint32_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    return LittleBytes(raw, 4);
}

struct ReadCase
{
    const char* label;
    std::string file;
    bool read;
    int channels;
    int bits;
    std::vector<float> mono; // expected, when read
    const char* problem;     // expected, when not
};

std::vector<ReadCase> ReadCases()
{
    std::string fmt16mono = WavChunk("fmt ", FormatBody(1, 1, 44100, 16));
    std::string fmt16stereo = WavChunk("fmt ", FormatBody(1, 2, 44100, 16));
    std::string twoFrames16 = LittleBytes(16384, 2) + LittleBytes(0xC000, 2); // 0.5, -0.5
    return {
        {"16-bit mono", RiffWave(fmt16mono + WavChunk("data", twoFrames16)), true, 1, 16, {0.5f, -0.5f}, ""},
        {"16-bit stereo mixed down", RiffWave(fmt16stereo + WavChunk("data", LittleBytes(16384, 2) + LittleBytes(0, 2))), true, 2, 16, {0.25f}, ""},
        {"24-bit", RiffWave(WavChunk("fmt ", FormatBody(1, 1, 48000, 24)) + WavChunk("data", LittleBytes(0x400000, 3) + LittleBytes(0xC00000, 3))), true, 1, 24, {0.5f, -0.5f}, ""},
        {"32-bit integer", RiffWave(WavChunk("fmt ", FormatBody(1, 1, 44100, 32)) + WavChunk("data", LittleBytes(0x40000000, 4) + LittleBytes(0x80000000u, 4))), true, 1, 32, {0.5f, -1.0f}, ""},
        {"32-bit float", RiffWave(WavChunk("fmt ", FormatBody(3, 1, 44100, 32)) + WavChunk("data", FloatBytes(0.25f) + FloatBytes(-0.75f))), true, 1, 32, {0.25f, -0.75f}, ""},
        {"float not a number read as silence", RiffWave(WavChunk("fmt ", FormatBody(3, 1, 44100, 32)) + WavChunk("data", LittleBytes(0x7FC00000, 4))), true, 1, 32, {0.0f}, ""},
        {"extensible 24-bit", RiffWave(Extensible(1, 44100, 24, 1) + WavChunk("data", LittleBytes(0x200000, 3))), true, 1, 24, {0.25f}, ""},
        {"extensible float", RiffWave(Extensible(1, 44100, 32, 3) + WavChunk("data", FloatBytes(0.5f))), true, 1, 32, {0.5f}, ""},
        {"odd chunk with pad byte before format", RiffWave(WavChunk("junk", "abc") + fmt16mono + WavChunk("data", twoFrames16)), true, 1, 16, {0.5f, -0.5f}, ""},
        {"list chunk between format and data", RiffWave(fmt16mono + WavChunk("LIST", "INFOxxxx") + WavChunk("data", twoFrames16)), true, 1, 16, {0.5f, -0.5f}, ""},
        {"data cut short keeps whole frames", RiffWave(fmt16stereo + "data" + LittleBytes(400, 4) + LittleBytes(16384, 2) + LittleBytes(16384, 2) + "\x01"), true, 2, 16, {0.5f}, ""},
        {"not RIFF", "RIFX" + RiffWave(fmt16mono).substr(4), false, 0, 0, {}, "not a WAV file"},
        {"header cut short", RiffWave("").substr(0, 11), false, 0, 0, {}, "not a WAV file"},
        {"no format chunk", RiffWave(WavChunk("junk", "abcd")), false, 0, 0, {}, "no format chunk"},
        {"no data chunk", RiffWave(fmt16mono), false, 0, 0, {}, "no audio chunk"},
        {"data before format", RiffWave(WavChunk("data", twoFrames16) + fmt16mono), false, 0, 0, {}, "audio before its format"},
        {"format chunk too short", RiffWave(WavChunk("fmt ", FormatBody(1, 1, 44100, 16).substr(0, 14)) + WavChunk("data", twoFrames16)), false, 0, 0, {}, "format chunk too short"},
        {"extensible chunk too short", RiffWave(WavChunk("fmt ", FormatBody(0xFFFE, 1, 44100, 16)) + WavChunk("data", twoFrames16)), false, 0, 0, {}, "extensible format chunk too short"},
        {"8-bit", RiffWave(WavChunk("fmt ", FormatBody(1, 1, 44100, 8)) + WavChunk("data", "ab")), false, 0, 0, {}, "unsupported sample size"},
        {"64-bit float", RiffWave(WavChunk("fmt ", FormatBody(3, 1, 44100, 64)) + WavChunk("data", std::string(16, '\0'))), false, 0, 0, {}, "unsupported sample size"},
        {"compressed format", RiffWave(WavChunk("fmt ", FormatBody(2, 1, 44100, 16)) + WavChunk("data", twoFrames16)), false, 0, 0, {}, "not PCM or float audio"},
        {"no channels", RiffWave(WavChunk("fmt ", FormatBody(1, 0, 44100, 16)) + WavChunk("data", twoFrames16)), false, 0, 0, {}, "implausible channel count"},
        {"sample rate zero", RiffWave(WavChunk("fmt ", FormatBody(1, 1, 0, 16)) + WavChunk("data", twoFrames16)), false, 0, 0, {}, "implausible sample rate"},
        {"block size lies", RiffWave(WavChunk("fmt ", FormatBody(1, 1, 44100, 16).substr(0, 12) + LittleBytes(7, 2) + LittleBytes(16, 2)) + WavChunk("data", twoFrames16)), false, 0, 0, {}, "inconsistent block size"},
        {"empty data", RiffWave(fmt16mono + WavChunk("data", "")), false, 0, 0, {}, "no audio"},
        {"less than one frame", RiffWave(fmt16stereo + WavChunk("data", "ab")), false, 0, 0, {}, "no audio"},
        {"chunk size beyond the file", RiffWave(fmt16mono + "junk" + LittleBytes(0xFFFFFFF0u, 4) + "ab"), false, 0, 0, {}, "no audio chunk"},
        {"two format chunks", RiffWave(fmt16mono + fmt16mono + WavChunk("data", twoFrames16)), false, 0, 0, {}, "two format chunks"},
    };
}

class WavReaderTest : public testing::TestWithParam<ReadCase>
{
};

TEST_P(WavReaderTest, ReadsOrSaysWhy)
{
    const ReadCase& c = GetParam();
    // A copy of exactly the file's size, so that the sanitizer sees any read past it.
    std::vector<unsigned char> bytes(c.file.begin(), c.file.end());
    WavAudio audio;
    std::string problem;
    bool read = ReadWavAudio(bytes.data(), bytes.size(), &audio, &problem);
    ASSERT_EQ(c.read, read) << problem;
    if (!c.read)
    {
        EXPECT_EQ(c.problem, problem);
        return;
    }
    EXPECT_EQ(c.channels, audio.channels);
    EXPECT_EQ(c.bits, audio.bitsPerSample);
    ASSERT_EQ(c.mono.size(), audio.mono.size());
    for (std::size_t i = 0; i < c.mono.size(); ++i)
        EXPECT_NEAR(c.mono[i], audio.mono[i], 1e-6) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Files, WavReaderTest, testing::ValuesIn(ReadCases()), LabelName());

// The same files fed in pieces of every size up to a few bytes, as a program
// reading in blocks hands them on: the same frames, or the same reason.
TEST_P(WavReaderTest, ReadsTheSameInPieces)
{
    const ReadCase& c = GetParam();
    for (std::size_t piece = 1; piece <= 9; ++piece)
    {
        WavStream stream;
        std::vector<float> mono;
        for (std::size_t at = 0; at < c.file.size(); at += piece)
        {
            // Each piece its own copy, so that the sanitizer sees a read past it.
            std::size_t size = std::min(piece, c.file.size() - at);
            std::vector<unsigned char> bytes(c.file.begin() + static_cast<long>(at), c.file.begin() + static_cast<long>(at + size));
            PushWavBytes(&stream, bytes.data(), bytes.size(), [&](const float* interleaved, std::size_t frames) {
                for (std::size_t f = 0; f < frames; ++f)
                {
                    float sum = 0;
                    for (int channel = 0; channel < stream.channels; ++channel)
                        sum += interleaved[f * static_cast<std::size_t>(stream.channels) + static_cast<std::size_t>(channel)];
                    mono.push_back(sum / static_cast<float>(stream.channels));
                }
            });
        }
        std::string problem;
        bool read = EndWavStream(&stream, &problem);
        ASSERT_EQ(c.read, read) << "pieces of " << piece << ": " << problem;
        if (!c.read)
        {
            EXPECT_EQ(c.problem, problem) << "pieces of " << piece;
            continue;
        }
        ASSERT_EQ(c.mono.size(), mono.size()) << "pieces of " << piece;
        for (std::size_t i = 0; i < c.mono.size(); ++i)
            EXPECT_NEAR(c.mono[i], mono[i], 1e-6) << "pieces of " << piece << ", sample " << i;
    }
}

// A header may claim far more audio than the file holds, or than memory
// could: the reader holds no more for it, and keeps the frames there are.
TEST(WavReaderStream, HugeClaimedSizeHoldsNothingExtra)
{
    std::string header = RiffWave(WavChunk("fmt ", FormatBody(1, 2, 44100, 16))) + "data" + LittleBytes(0xFFFFFFF0u, 4);
    WavStream stream;
    std::size_t frames = 0;
    std::vector<unsigned char> bytes(header.begin(), header.end());
    ASSERT_TRUE(PushWavBytes(&stream, bytes.data(), bytes.size(), [&](const float*, std::size_t count) { frames += count; }));
    EXPECT_EQ(0xFFFFFFF0u, stream.dataBytes);
    std::vector<unsigned char> audio(4 * 1000 + 3, 0x10);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(PushWavBytes(&stream, audio.data(), audio.size(), [&](const float*, std::size_t count) { frames += count; }));
    EXPECT_EQ(50u * 4003u / 4u, frames);
    EXPECT_LE(stream.block.capacity(), 2u * 4096u);
    std::string problem;
    EXPECT_TRUE(EndWavStream(&stream, &problem)) << problem;
}

// Every prefix of a good file is read or refused, never read past.
TEST(WavReaderPrefixes, EveryCutIsSafe)
{
    std::string file = RiffWave(WavChunk("junk", "abc") + WavChunk("fmt ", FormatBody(1, 2, 44100, 24)) +
                                WavChunk("data", std::string(60, '\x11')));
    for (std::size_t size = 0; size <= file.size(); ++size)
    {
        std::vector<unsigned char> bytes(file.begin(), file.begin() + static_cast<long>(size));
        WavAudio audio;
        std::string problem;
        bool read = ReadWavAudio(bytes.data(), bytes.size(), &audio, &problem);
        EXPECT_EQ(read, problem.empty()) << size;
        EXPECT_TRUE(!read || !audio.mono.empty()) << size;
    }
}

} // namespace
