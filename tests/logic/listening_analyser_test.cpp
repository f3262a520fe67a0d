// The demo analyser's reading of WAV files and its judgement of the band
// above 16 kHz, on small files made here.
#include "upper_band.h"
#include "wav_file.h"

#include "common/case_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds small WAV files and sounds in memory and runs the demo analyser's two halves on them
// separately. The byte helpers nest: numbers go into format bodies and samples, these into chunks,
// and chunks into a whole file, which ReadPcmWav must turn into mono samples or refuse with a
// reason. The sounds skip the file format and go straight to MeasureUpperBand, whose measure
// JudgeSource then turns into a kind and a probability.
std::string Little(std::uint32_t value, int size)
{
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

std::string Chunk(const std::string& id, const std::string& body)
{
    // The size field counts the body without the padding byte added below: "abc" is stored with
    // size 3 but takes 12 bytes in all, 8 for the header, 3 for the text and 1 for padding.
    std::string chunk = id + Little(static_cast<std::uint32_t>(body.size()), 4) + body;
    return body.size() % 2 != 0 ? chunk + '\0' : chunk;
}

std::string FormatBody(int tag, int channels, int rate, int bits)
{
    // Bytes in one frame across all channels: 2 channels of 16 bits give 4, and at 44100 Hz a byte
    // rate of 176400.
    int blockAlign = channels * bits / 8;
    return Little(tag, 2) + Little(channels, 2) + Little(rate, 4) + Little(rate * blockAlign, 4) +
           Little(blockAlign, 2) + Little(bits, 2);
}

std::string Samples(const std::vector<std::int16_t>& samples)
{
    std::string bytes;
    for (std::int16_t sample : samples)
        bytes += Little(static_cast<std::uint16_t>(sample), 2);
    return bytes;
}

std::string Wave(const std::string& chunks)
{
    // The RIFF size leaves out its own 8-byte header but counts the four letters of WAVE.
    return "RIFF" + Little(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

struct WavCase
{
    const char* label;
    std::string bytes;
    bool readable;
    std::vector<float> mono;
};

void PrintTo(const WavCase& c, std::ostream* out)
{
    *out << c.label;
}

// Must stay above WAV_CASES: both are built at start-up in the order they are written, and the
// table copies this string.
const std::string STEREO = FormatBody(1, 2, 44100, 16);

// Samples are divided by 32768 and averaged over the channels: 16384 and 0 give 0.5 and 0, so
// 0.25. These fractions are exact in a float, which lets the test compare without a tolerance. The
// cut file claims 400 bytes but has 6: one whole frame of 4 is kept and the lone sample 100 is
// dropped. The last row's size lies just under 2^32, so adding it to a position in 32 bits would
// wrap round and seem to fit.
const WavCase WAV_CASES[] = {
    {"stereo is mixed down", Wave(Chunk("fmt ", STEREO) + Chunk("data", Samples({16384, 0, -32768, -32768}))), true,
     {0.25f, -1.0f}},
    {"odd chunk before the audio is padded",
     Wave(Chunk("fmt ", FormatBody(1, 1, 44100, 16)) + Chunk("LIST", "abc") + Chunk("data", Samples({8192}))), true,
     {0.25f}},
    {"extensible format", Wave(Chunk("fmt ", FormatBody(0xFFFE, 1, 48000, 16)) + Chunk("data", Samples({-16384}))),
     true, {-0.5f}},
    {"audio cut short keeps whole frames",
     Wave(Chunk("fmt ", STEREO) + "data" + Little(400, 4) + Samples({16384, 16384, 100})), true, {0.5f}},
    {"not RIFF", "ID3\x03 an mp3 file", false, {}},
    {"empty file", "", false, {}},
    {"8-bit audio", Wave(Chunk("fmt ", FormatBody(1, 1, 44100, 8)) + Chunk("data", "\x80\x80")), false, {}},
    {"float audio", Wave(Chunk("fmt ", FormatBody(3, 1, 44100, 16)) + Chunk("data", Samples({1}))), false, {}},
    {"audio before its format", Wave(Chunk("data", Samples({1})) + Chunk("fmt ", STEREO)), false, {}},
    {"no audio chunk", Wave(Chunk("fmt ", STEREO)), false, {}},
    {"empty audio chunk", Wave(Chunk("fmt ", STEREO) + Chunk("data", "")), false, {}},
    {"short format chunk", Wave(Chunk("fmt ", "\x01\x00")), false, {}},
    {"chunk size past the end", Wave("fmt " + Little(0xFFFFFFF0u, 4) + STEREO), false, {}},
};

class WavReadingTest : public testing::TestWithParam<WavCase>
{
};

TEST_P(WavReadingTest, ReadsPcmAudioOrSaysWhy)
{
    const WavCase& c = GetParam();
    WavAudio audio = {};
    std::string problem;
    ASSERT_EQ(ReadPcmWav(c.bytes, &audio, &problem), c.readable) << problem;
    if (!c.readable)
    {
        EXPECT_FALSE(problem.empty());
        return;
    }
    EXPECT_EQ(audio.mono, c.mono);
}

INSTANTIATE_TEST_SUITE_P(Cases, WavReadingTest, testing::ValuesIn(WAV_CASES), LabelName());

// Two seconds of sound: white noise, or a sum of sines up to `topHz`.
std::vector<float> WhiteNoise(int rate)
{
    std::vector<float> mono(static_cast<std::size_t>(rate) * 2);
    // A fixed start value gives the same noise on every run, so a result near a limit cannot
    // change from run to run.
    std::uint32_t state = 12345;
    for (float& sample : mono)
    {
        state = state * 1664525u + 1013904223u;
        // Read as signed, the state spans -1 to just under 1 after the division; the factor then
        // keeps the noise within 0.3 of zero.
        sample = static_cast<float>(static_cast<std::int32_t>(state) / 2147483648.0 * 0.3);
    }
    return mono;
}

std::vector<float> Sines(int rate, double topHz)
{
    std::vector<float> mono(static_cast<std::size_t>(rate) * 2);
    // One sine every 500 Hz, each of height 0.01. Up to 21000 Hz that makes 42 of them, so the sum
    // stays within 0.42 and never clips.
    for (double hz = 500; hz <= topHz; hz += 500)
    {
        for (std::size_t i = 0; i < mono.size(); ++i)
            mono[i] += static_cast<float>(0.01 * std::sin(2 * 3.14159265358979 * hz * static_cast<double>(i) / rate));
    }
    return mono;
}

// A sound and the judgement it must get. `make` is a function so that the samples are built when
// the test runs, not at start-up, and the probability is a lower bound rather than an exact value.
struct JudgementCase
{
    const char* label;
    std::function<std::vector<float>()> make;
    int rate;
    SourceKind kind;
    int lowestProbability;
};

void PrintTo(const JudgementCase& c, std::ostream* out)
{
    *out << c.label;
}

// Tones up to 17 kHz fill a little of the band above 16 kHz, so the verdict is still MPEG but with
// a lower bound of 60 instead of 95. At 32 kHz the sampling itself ends at 16 kHz, so there is no
// band to judge, and even full noise must give an unknown source.
const JudgementCase JUDGEMENT_CASES[] = {
    {"full band noise", [] { return WhiteNoise(44100); }, 44100, SOURCE_CDDA, 95},
    {"full band tones", [] { return Sines(44100, 21000); }, 44100, SOURCE_CDDA, 95},
    {"nothing above 15 kHz", [] { return Sines(44100, 15000); }, 44100, SOURCE_MPEG, 95},
    {"nothing above 17 kHz", [] { return Sines(44100, 17000); }, 44100, SOURCE_MPEG, 60},
    {"silence", [] { return std::vector<float>(88200, 0.0f); }, 44100, SOURCE_UNKNOWN, 0},
    {"shorter than a frame", [] { return std::vector<float>(4000, 0.5f); }, 44100, SOURCE_UNKNOWN, 0},
    {"sampled at 32 kHz", [] { return WhiteNoise(32000); }, 32000, SOURCE_UNKNOWN, 0},
};

class JudgementTest : public testing::TestWithParam<JudgementCase>
{
};

TEST_P(JudgementTest, JudgesByTheBandAbove16kHz)
{
    const JudgementCase& c = GetParam();
    // Starts below zero so that a first report of 0 percent counts as a rise; after that each
    // report must be higher than the last.
    int lastPercent = -1;
    UpperBandMeasure measure = MeasureUpperBand(c.make(), c.rate, [&lastPercent](int percent) {
        EXPECT_GT(percent, lastPercent);
        lastPercent = percent;
    });
    SourceJudgement judgement = JudgeSource(measure);
    EXPECT_EQ(judgement.kind, c.kind) << measure.missingShare;
    EXPECT_GE(judgement.probability, c.lowestProbability);
    EXPECT_LE(judgement.probability, 100);
    // Sounds that could not be measured need not report progress up to 100.
    if (measure.measured)
    {
        EXPECT_EQ(lastPercent, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JudgementTest, testing::ValuesIn(JUDGEMENT_CASES), LabelName());

} // namespace
