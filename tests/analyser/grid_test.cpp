// The grid tests on short tracks made here. Each codec family, encoded at test
// time by lame, twolame, opusenc or ffmpeg and decoded back, is caught and named; audio that
// never met a codec, including the cases that look most like it (a steep
// low-pass, sparse hits after digital silence, upsampled audio, 24-bit), is
// never called MPEG. Skips a case whose tool is missing (tools/setup.sh
// installs them), and under Windows, where those tools cannot run.
#include "opus_grid.h"
#include "track_analysis.h"
#include "verdict.h"

#include "analyser/test_signals.h"
#include "analyser/wav_test_files.h"
#include "common/case_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const int RATE = 44100;

bool HaveTool(const std::string& name)
{
#ifdef _WIN32
    (void)name;
    return false;
#else
    std::string probe = "command -v " + name + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
#endif
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

const std::string& OriginalTrack()
{
    static const std::string track = StereoWav16(MusicLike(6 * RATE, RATE), RATE);
    return track;
}

// Music with drum hits on it: each hit's onset makes an encoder switch to
// short blocks, and Vorbis's long blocks after them lie on a moved grid.
std::string MusicWithHits()
{
    std::vector<float> music = MusicLike(8 * RATE, RATE);
    std::vector<float> hits = SparseHits(8 * RATE, RATE);
    for (std::size_t i = 0; i < music.size(); ++i)
        music[i] = 0.6f * music[i] + hits[i];
    return StereoWav16(music, RATE);
}

TrackAnalysis Analyse(const std::string& bytes)
{
    return AnalyseTrack(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), [](int) {});
}

// Runs `command` on the original (IN and OUT are the shell's $0 and $1) and
// returns the bytes of the WAV file it wrote.
std::string Through(const std::string& name, const std::string& command, const std::string& original)
{
    std::string in = testing::TempDir() + "trellvane_grid_" + name + ".wav";
    std::string out = testing::TempDir() + "trellvane_grid_" + name + "_out.wav";
    WriteFile(in, original);
    std::string line = "sh -c '" + command + "' \"" + in + "\" \"" + out + "\"";
    EXPECT_EQ(0, std::system(line.c_str())) << line;
    std::string bytes = ReadFile(out);
    std::remove(in.c_str());
    std::remove(out.c_str());
    return bytes;
}

const char* const FFMPEG = "ffmpeg -nostdin -loglevel error -y";

struct CodecCase
{
    const char* label;
    const char* tool;
    std::string command; // encodes $0 and decodes back to the WAV file $1
    const char* family;
    const std::string& (*track)() = OriginalTrack;
};

// Plucked notes 24 dB down: most of the lines of such quiet music are
// small at every alignment, so that a line counted as zero under the full
// floor says little about the codec.
const std::string& QuietNotes()
{
    static const std::string track = [] {
        std::vector<float> notes = DecayingNotes(12 * RATE, RATE);
        for (float& value : notes)
            value *= 0.063f;
        return StereoWav16(notes, RATE);
    }();
    return track;
}

const std::string& SquareWaves()
{
    static const std::string track = StereoWav16(SquareChord(8 * RATE, RATE), RATE);
    return track;
}

class CaughtTest : public testing::TestWithParam<CodecCase>
{
};

TEST_P(CaughtTest, IsCaughtAndNamed)
{
    const CodecCase& c = GetParam();
    if (!HaveTool(c.tool))
        GTEST_SKIP() << c.tool << " is not installed (tools/setup.sh installs it)";
    TrackAnalysis analysis = Analyse(Through(c.label, c.command, c.track()));
    ASSERT_TRUE(analysis.problem.empty()) << analysis.problem;
    EXPECT_EQ(SOURCE_LOSSY, analysis.kind) << FormatReport(c.label, analysis);
    EXPECT_EQ(c.family, analysis.family) << FormatReport(c.label, analysis);
    EXPECT_EQ(0, analysis.levelSteps.block) << FormatReport(c.label, analysis);
}

std::string Lame(const std::string& options)
{
    return "lame --quiet " + options + " \"$0\" \"$1.mp3\" && lame --quiet --decode \"$1.mp3\" \"$1\" && rm -f \"$1.mp3\"";
}

// `options`: "-b 192" for a constant bitrate, "-V level" for twolame's VBR
// (at level -3 the frames of the bitrate test's short track are cheap enough
// to be read whole, and still of several sizes; at its default level they
// take quantisers too fine to read, at -6 nearly all the least size).
std::string Twolame(const std::string& options)
{
    return "twolame --quiet " + options + " \"$0\" \"$1.mp2\" && " + std::string(FFMPEG) +
           " -i \"$1.mp2\" -c:a pcm_s16le \"$1\" && rm -f \"$1.mp2\"";
}

// ffmpeg picks formats by the files' names; these need them said.
std::string Ffmpeg(const std::string& codec, const std::string& muxer, const std::string& demuxer)
{
    return std::string(FFMPEG) + " -i \"$0\" " + codec + " -f " + muxer + " \"$1.coded\" && " + FFMPEG + " -f " +
           demuxer + " -i \"$1.coded\" -c:a pcm_s16le -f wav \"$1\" && rm -f \"$1.coded\"";
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, CaughtTest,
    testing::Values(CodecCase{"lame 128 kbps", "lame", Lame("-b 128"), "MP3"},
                    CodecCase{"lame 320 kbps", "lame", Lame("-b 320"), "MP3"},
                    CodecCase{"lame 128 kbps, quiet notes", "lame", Lame("-b 128"), "MP3", QuietNotes},
                    CodecCase{"lame V0", "lame", Lame("-V0"), "MP3"},
                    // Coded nearly all in short blocks: read as long blocks only, it showed no grid.
                    CodecCase{"lame 256 kbps, short blocks", "lame", Lame("-b 256"), "MP3", SquareWaves},
                    CodecCase{"ffmpeg MP2 256 kbps", "ffmpeg", Ffmpeg("-c:a mp2 -b:a 256k", "mp2", "mp3"), "MP2"},
                    CodecCase{"twolame 384 kbps", "twolame", Twolame("-b 384"), "MP2"},
                    // Quiet music at a high bitrate: most bands get quantisers whose
                    // steps are a few deviations of the rounding noise (read on
                    // coarse lattices only, 24 of 80 frames passed).
                    CodecCase{"twolame 384 kbps, quiet notes", "twolame", Twolame("-b 384"), "MP2", QuietNotes},
                    // Decoded straight to 48 kHz, as players and editors set to it do.
                    CodecCase{"lame 192 kbps decoded at 48 kHz", "lame",
                              "lame --quiet -b 192 \"$0\" \"$1.mp3\" && " + std::string(FFMPEG) +
                                  " -i \"$1.mp3\" -ar 48000 -c:a pcm_s16le \"$1\" && rm -f \"$1.mp3\"",
                              "MP3"},
                    CodecCase{"ffmpeg AAC 128 kbps", "ffmpeg", Ffmpeg("-c:a aac -b:a 128k", "adts", "aac"), "AAC"},
                    CodecCase{"ffmpeg Vorbis q4", "ffmpeg", Ffmpeg("-c:a libvorbis -q:a 4", "ogg", "ogg"), "Vorbis"},
                    // Opus decodes at 48 kHz only; opusdec dithers its 16-bit output, ffmpeg does not.
                    CodecCase{"ffmpeg libopus 128 kbps", "ffmpeg",
                              std::string(FFMPEG) + " -i \"$0\" -c:a libopus -b:a 128k -f ogg \"$1.opus\" && " + FFMPEG +
                                  " -i \"$1.opus\" -ar 48000 -c:a pcm_s16le \"$1\" && rm -f \"$1.opus\"",
                              "Opus"},
                    CodecCase{"opusenc 96 kbps, opusdec", "opusenc",
                              "opusenc --quiet --bitrate 96 \"$0\" \"$1.opus\" && opusdec --quiet --rate 48000 \"$1.opus\" \"$1\" && rm -f \"$1.opus\"",
                              "Opus"}),
    LabelName());

struct GenuineCase
{
    const char* label;
    std::string (*track)();
    const char* tool; // needed to make the track, or ""
    // SOURCE_UNQUALIFIED: nothing in it fits the tests (no frame of the
    // track could show a codec), so it must not be judged at all.
    SourceKind kind = SOURCE_CDDA;
};

class GenuineTest : public testing::TestWithParam<GenuineCase>
{
};

TEST_P(GenuineTest, IsNotCalledMpeg)
{
    const GenuineCase& c = GetParam();
    if (*c.tool != '\0' && !HaveTool(c.tool))
        GTEST_SKIP() << c.tool << " is not installed (tools/setup.sh installs it)";
    TrackAnalysis analysis = Analyse(c.track());
    EXPECT_EQ(c.kind, analysis.kind) << FormatReport(c.label, analysis);
    if (c.kind == SOURCE_UNQUALIFIED)
        EXPECT_EQ("too few frames fit for any codec's grid test", analysis.problem);
    else
        EXPECT_TRUE(analysis.problem.empty()) << analysis.problem;
    EXPECT_EQ("none", analysis.family);
}

std::string SquareWavesTrack()
{
    return SquareWaves();
}

std::string Unencoded()
{
    return OriginalTrack();
}

std::string LowPassed()
{
    return StereoWav16(LowPass(MusicLike(6 * RATE, RATE), 16000, RATE), RATE);
}

std::string Quiet()
{
    return QuietNotes();
}

std::string Hits()
{
    return StereoWav16(SparseHits(8 * RATE, RATE), RATE);
}

std::string Upsampled()
{
    return Through("upsampled", "sox \"$0\" -r 96000 \"$1\"", OriginalTrack());
}

// A minute of one steady tone: longer than the keeper's slots hold one
// snippet each, so that it has to choose among candidates, where a choice by
// anything measured would pick snippets in step with the tone's period.
std::string SteadyTone()
{
    std::vector<float> tone(60 * RATE);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(0.4 * std::sin(2 * 3.14159265358979323846 * 440 * static_cast<double>(i) / RATE));
    return StereoWav16(tone, RATE);
}

// Thirty seconds of plucked notes: the frames late in a kept stretch are the
// quietest, and that must not make the alignment at the stretches' end look
// like a codec's.
std::string Decaying()
{
    return StereoWav16(DecayingNotes(30 * RATE, RATE), RATE);
}

// Genuine audio at 48 kHz is also read back at 44.1 kHz: made there, and
// made at 44.1 kHz and resampled (where its rounding lies on the 44.1 kHz
// time base, as a codec's grid would).
std::string At48k()
{
    return StereoWav16(MusicLike(6 * 48000, 48000), 48000);
}

std::string ResampledTo48k()
{
    return Through("resampled to 48 kHz", "sox \"$0\" -r 48000 \"$1\"", OriginalTrack());
}

// Twenty seconds of a 24-bit 48 kHz track holding one value in each channel,
// as a rendering left with a large DC offset after its last note does. Read
// back at 44.1 kHz, the rate change's own float rounding drew a pattern at
// the 24-bit step there, and Vorbis frames passed 57 of 181. Nothing in it
// can show a codec, so it is not judged.
std::string HeldOffsetsAt48k()
{
    std::string sample = LittleBytes(static_cast<std::uint32_t>(-1950014), 3) +
                         LittleBytes(static_cast<std::uint32_t>(-1595466), 3);
    std::string data;
    for (int i = 0; i < 20 * 48000; ++i)
        data += sample;
    return RiffWave(WavChunk("fmt ", FormatBody(1, 2, 48000, 24)) + WavChunk("data", data));
}

// A chord of pure tones whose level steps by up to +-0.3 dB once every 128
// samples, as a synthesizer that updates its envelopes per block without
// smoothing renders it: the MDCT of such audio holds more near-zero
// coefficients where its steps fold onto each other, at alignments 64
// samples apart, and Vorbis's moving grid took that for its own (MPEG 98 %
// before its references shared those alignments).
std::string SteppedChord()
{
    return StereoWav16(SteppedChordAt(RATE, 128, 0, 0.3), RATE);
}

std::string SteppedChordAt96k()
{
    return StereoWav16(SteppedChordAt(96000, 256, 100, 1.0), 96000);
}

std::string TwentyFourBit()
{
    return StereoWav24(MusicLike(6 * RATE, RATE), RATE);
}

INSTANTIATE_TEST_SUITE_P(Genuine, GenuineTest,
                         testing::Values(GenuineCase{"unencoded", Unencoded, ""},
                                         GenuineCase{"low-passed at 16 kHz", LowPassed, ""},
                                         GenuineCase{"sparse hits after silence", Hits, "", SOURCE_UNQUALIFIED},
                                         GenuineCase{"quiet plucked notes", Quiet, ""},
                                         GenuineCase{"upsampled to 96 kHz", Upsampled, "sox"},
                                         GenuineCase{"24-bit", TwentyFourBit, ""},
                                         GenuineCase{"made at 48 kHz", At48k, ""},
                                         GenuineCase{"resampled to 48 kHz", ResampledTo48k, "sox"},
                                         GenuineCase{"24-bit at 48 kHz holding an offset", HeldOffsetsAt48k, "", SOURCE_UNQUALIFIED},
                                         GenuineCase{"a chord stepped in level every 128 samples", SteppedChord, ""},
                                         GenuineCase{"a chord at 96 kHz stepped every 256 samples", SteppedChordAt96k, ""},
                                         GenuineCase{"a minute of one steady tone", SteadyTone, ""},
                                         GenuineCase{"plucked notes decaying", Decaying, ""},
                                         GenuineCase{"music with drum hits", MusicWithHits, ""},
                                         GenuineCase{"square waves", SquareWavesTrack, ""}),
                         LabelName());

// A searched snippet is tested at the alignment the other searched ones
// vote for: here the first snippet alone makes alignment 1 the best, so it
// is judged at 2, where the others point; the rest at the best of all.
// Equal votes go to the first alignment.
TEST(AlignmentVotes, SearchedSnippetIsTestedWhereTheOthersPoint)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<double>> votes; // per searched snippet, at alignments 0 .. 3
        std::size_t best;
        std::vector<std::size_t> leftOut; // the alignment with each snippet left out
    } cases[] = {
        {"one snippet outvotes the rest", {{0, 9, 0, 0}, {0, 0, 2, 0}, {0, 0, 2, 1}}, 1, {2, 1, 1}},
        {"all agree", {{0, 0, 0, 3}, {0, 0, 0, 2}, {1, 0, 0, 2}}, 3, {3, 3, 3}},
        {"equal votes", {{1, 1, 0, 0}, {0, 0, 1, 1}}, 0, {2, 0}},
        {"a snippet without a vote", {{0, 0, 0, 0}, {0, 5, 0, 0}}, 1, {1, 0}},
    };
    for (const Case& c : cases)
    {
        AlignmentVotes votes;
        StartVotes(&votes, 4);
        for (const std::vector<double>& snippet : c.votes)
            AddVotes(&votes, snippet);
        EXPECT_EQ(c.best, BestAlignment(votes)) << c.name;
        std::vector<Snippet> snippets(c.votes.size() + 1);
        std::vector<const Snippet*> search, test = {&snippets.back()};
        for (std::size_t i = 0; i < c.votes.size(); ++i)
            search.push_back(&snippets[i]);
        std::vector<TestedSnippet> tested = SnippetsToTest(votes, search, test);
        ASSERT_EQ(c.votes.size() + 1, tested.size()) << c.name;
        for (std::size_t i = 0; i < c.votes.size(); ++i)
        {
            EXPECT_EQ(c.leftOut[i], BestAlignment(votes, i)) << c.name << ", snippet " << i;
            EXPECT_EQ(search[i], tested[i].snippet) << c.name;
            EXPECT_EQ(c.leftOut[i], tested[i].alignment) << c.name << ", snippet " << i;
        }
        EXPECT_EQ(test[0], tested.back().snippet) << c.name;
        EXPECT_EQ(c.best, tested.back().alignment) << c.name;
    }
}

// Stepped once per block of 256 at 96 kHz, a chord gives the Vorbis test
// more near-zero coefficients at the alignment of the steps, which is on its
// grid's moves (an engine without the margin on moving grids called it MPEG
// 99 %). The steps are found, and the grid on them is reported, not counted.
TEST(LevelStepsFound, GridOnThemIsNotCounted)
{
    TrackAnalysis analysis = Analyse(SteppedChordAt96k());
    ASSERT_TRUE(analysis.problem.empty()) << analysis.problem;
    std::string report = FormatReport("stepped.wav", analysis);
    EXPECT_EQ(256, analysis.levelSteps.block) << report;
    EXPECT_TRUE(analysis.vorbis.onLevelSteps) << report;
    EXPECT_EQ(0.0, PassedExcess(analysis.vorbis)) << report;
    EXPECT_NE(std::string::npos, report.find("Level steps: every 256 samples from sample ")) << report;
    EXPECT_NE(std::string::npos, report.find("; on the level steps, not counted)")) << report;
    std::string counted = " Vorbis " + std::to_string(analysis.vorbis.framesTested) + " 0 ";
    EXPECT_NE(std::string::npos, FormatEvidence(analysis).find(counted)) << FormatEvidence(analysis);
}

// Vorbis moves its long blocks' grid at each run of short blocks, so on a
// track with onsets its frames lie on several grids. Read at every move, a
// codec's frames pass nearly all; on the one grid found first, about half of
// these did.
TEST(GridMoves, VorbisFramesAfterShortBlocksPass)
{
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed (tools/setup.sh installs it)";
    TrackAnalysis analysis =
        Analyse(Through("vorbis_hits", Ffmpeg("-c:a libvorbis -q:a 4", "ogg", "ogg"), MusicWithHits()));
    ASSERT_TRUE(analysis.problem.empty()) << analysis.problem;
    std::string report = FormatReport("hits.wav", analysis);
    EXPECT_EQ(SOURCE_LOSSY, analysis.kind) << report;
    EXPECT_EQ("Vorbis", analysis.family) << report;
    EXPECT_GE(analysis.vorbis.framesPassed, analysis.vorbis.framesTested * 9 / 10) << report;
}

// Frames made here as Opus's CELT layer makes them, without its encoder or
// the analyser's transforms: spectra of 960 bins with `zeroShare` of those
// above 3.6 kHz exactly zero and nothing above 12 kHz (few bins keep the direct
// sums quick; a band-limited Opus at a low bitrate codes as few), put together by the inverse
// MDCT (summed from its definition) with the low-overlap window of RFC 6716,
// de-emphasised as the decoder does and rounded to 16 bits. Runs wherever
// the tests do, also where no encoder can.
std::vector<float> CeltLikeFrames(std::size_t frames, std::size_t first, float zeroShare = 0.35f)
{
    const std::size_t n = 960, overlap = 120, coded = 480, zeros = (n - overlap) / 2;
    const double pi = 3.14159265358979323846;
    std::vector<double> window(2 * n, 0.0);
    for (std::size_t i = 0; i < 2 * n; ++i)
    {
        double position = static_cast<double>(i) - static_cast<double>(zeros);
        double rise = std::min(position, static_cast<double>(2 * n - zeros) - 1 - static_cast<double>(i));
        if (rise < 0)
            continue;
        double s = rise >= static_cast<double>(overlap) ? 1.0 : std::sin(pi / 2 * (rise + 0.5) / static_cast<double>(overlap));
        window[i] = rise >= static_cast<double>(overlap) ? 1.0 : std::sin(pi / 2 * s * s);
    }
    // Only the window's support [zeros, 2n - zeros) carries anything.
    std::size_t support = 2 * n - 2 * zeros;
    std::vector<float> basis(support * coded);
    for (std::size_t i = 0; i < support; ++i)
        for (std::size_t k = 0; k < coded; ++k)
        {
            double t = static_cast<double>(i + zeros);
            basis[i * coded + k] = static_cast<float>(window[i + zeros] * std::sqrt(2.0 / n) *
                                                      std::cos(pi / n * (t + 0.5 + n / 2.0) * (static_cast<double>(k) + 0.5)));
        }
    std::mt19937 generator(17);
    std::normal_distribution<float> value(0.0f, 0.006f);
    std::uniform_real_distribution<float> chance(0.0f, 1.0f);
    std::vector<float> x(first + (frames + 1) * n + 2 * n, 0.0f);
    std::vector<float> spectrum(coded);
    for (std::size_t frame = 0; frame < frames; ++frame)
    {
        for (std::size_t k = 0; k < coded; ++k)
            spectrum[k] = k >= 144 && chance(generator) < zeroShare ? 0.0f : value(generator);
        float* out = x.data() + first + frame * n + zeros;
        for (std::size_t i = 0; i < support; ++i)
        {
            const float* row = &basis[i * coded];
            float sum = 0;
            for (std::size_t k = 0; k < coded; ++k)
                sum += row[k] * spectrum[k];
            out[i] += sum;
        }
    }
    for (std::size_t i = 1; i < x.size(); ++i)
        x[i] += static_cast<float>(27853.0 / 32768.0) * x[i - 1];
    return x;
}

TEST(GridOpus, CeltFramesAreFoundAtTheirAlignment)
{
    const std::size_t first = 300;
    TrackAnalysis analysis = Analyse(StereoWav16(CeltLikeFrames(120, first), 48000));
    ASSERT_TRUE(analysis.problem.empty()) << analysis.problem;
    std::string report = FormatReport("celt.wav", analysis);
    EXPECT_EQ(SOURCE_LOSSY, analysis.kind) << report;
    EXPECT_EQ("Opus", analysis.family) << report;
    EXPECT_EQ(static_cast<int>(first), analysis.opus.offset) << report;
    EXPECT_GE(analysis.opus.framesPassed, analysis.opus.framesTested * 9 / 10) << report;
}

// An empty set of stretches as a 16-bit 48 kHz track's would be.
FrameSet StretchSetAt48k(int channels, double edgeHz, std::size_t length)
{
    FrameSet set;
    set.sampleRate = 48000;
    set.channels = channels;
    set.bitsPerSample = 16;
    set.lsb = 1.0 / 32768;
    set.edgeHz = edgeHz;
    set.snippetLength = static_cast<int>(length);
    return set;
}

float RoundedTo16Bits(float value)
{
    return std::round(value * 32768.0f) / 32768.0f;
}

// CeltLikeFrames as a decoder would put them out: rounded to 16 bits.
std::vector<float> RoundedCeltLikeFrames(std::size_t frames, std::size_t first, float zeroShare = 0.35f)
{
    std::vector<float> celt = CeltLikeFrames(frames, first, zeroShare);
    for (float& value : celt)
        value = RoundedTo16Bits(value);
    return celt;
}

// A usable stretch, still empty, from `start`; the search takes the
// highest ranked first.
Snippet UsableStretch(std::size_t start, double rank)
{
    Snippet snippet;
    snippet.usable = true;
    snippet.start = static_cast<long long>(start);
    snippet.rank = rank;
    return snippet;
}

// The search found the frames' grid at `first`, and nearly every tested
// frame passes there.
void ExpectOpusGridAt(const FrameSet& set, std::size_t first)
{
    GridResult opus = MeasureOpusGrid(set, 1.2 / 32768);
    ASSERT_TRUE(opus.measured);
    EXPECT_EQ(static_cast<int>(first), opus.offset);
    EXPECT_GE(opus.framesPassed, opus.framesTested * 9 / 10) << opus.framesPassed << " of " << opus.framesTested;
}

// At high bitrates many CELT frames keep no zeros, and those are often the
// brightest, which the alignment is searched on first. Here the eight
// brightest stretches are dense noise and the other 128 are Celt-like
// frames, rounded to 16 bits: a search on eight stretches only found noise
// and missed the grid.
TEST(GridOpus, GridIsFoundWhereTheBrightestStretchesHoldNoZeros)
{
    const std::size_t first = 300, length = 4523, bright = 8, coded = 128;
    std::vector<float> celt = RoundedCeltLikeFrames(48, first);
    FrameSet set = StretchSetAt48k(1, 24000, length);
    std::mt19937 generator(5);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    // Every stretch lies within the frames made.
    std::uniform_int_distribution<std::size_t> start(960, 40 * 960 - length);
    for (std::size_t i = 0; i < bright + coded; ++i)
    {
        Snippet snippet = UsableStretch(start(generator), i < bright ? 10.0 : 1.0);
        for (std::size_t n = 0; n < length; ++n)
            snippet.left.push_back(i < bright ? RoundedTo16Bits(noise(generator))
                                              : celt[static_cast<std::size_t>(snippet.start) + n]);
        snippet.right = snippet.left;
        set.snippets.push_back(snippet);
    }
    ExpectOpusGridAt(set, first);
}

// Each searched stretch weighs the same in the search. Here the ten brightest
// stretches are quiet noise, a third of a step rounded to 16 bits: about half
// their values lie near the floor, so their counts swing widely from one
// alignment to the next. The others are Celt-like frames with only one value
// in twenty zero. Summed, the swings of the quiet stretches outvoted the few
// zeros of the six coded ones searched.
TEST(GridOpus, QuietStretchesDoNotOutvoteTheGrid)
{
    const std::size_t first = 300, length = 4523, quiet = 10, searchedCoded = 6, tested = 120;
    std::vector<float> celt = RoundedCeltLikeFrames(48, first, 0.05f);
    FrameSet set = StretchSetAt48k(2, 12000, length); // where the frames' band ends
    std::mt19937 generator(9);
    std::normal_distribution<float> noise(0.0f, 1.0f / 3);
    std::uniform_int_distribution<std::size_t> start(960, 40 * 960 - length);
    for (std::size_t i = 0; i < quiet + searchedCoded + tested; ++i)
    {
        Snippet snippet = UsableStretch(start(generator), i < quiet ? 10.0 : i < quiet + searchedCoded ? 5.0 : 1.0);
        for (std::size_t n = 0; n < length; ++n)
        {
            float coded = celt[static_cast<std::size_t>(snippet.start) + n];
            snippet.left.push_back(i < quiet ? RoundedTo16Bits(noise(generator) / 32768.0f) : coded);
            snippet.right.push_back(i < quiet ? RoundedTo16Bits(noise(generator) / 32768.0f) : coded);
        }
        set.snippets.push_back(snippet);
    }
    ExpectOpusGridAt(set, first);
}

// A steep band edge alone is reported, never taken for a codec.
TEST(GridBandEdge, LowPassIsReportedNotJudged)
{
    TrackAnalysis analysis = Analyse(LowPassed());
    std::string report = FormatReport("low.wav", analysis);
    EXPECT_NE(std::string::npos, report.find("Band-limited at 16")) << report;
    EXPECT_NE(std::string::npos, report.find(", no codec grid found\n")) << report;
}

} // namespace

// The bitrate an MP3 was made at: each LAME CBR setting within one step of
// the range printed (224 and 256 kbps share a low-pass, so the band edge
// prints both).
struct BitrateCase
{
    const char* label;
    const char* options;
    int kbps;
    const std::string& (*track)();
};

// Music that ends below where LAME low-passes at 192 kbps and up, at 15 kHz
// for half of its frames and at 12 kHz for the rest: its band edge is its
// own and no steady wall, and only the frames' spending tells. (Through
// LAME 320 kbps it reads as 224: the lines give what the frames needed,
// and LAME pads what the music leaves of a constant bitrate.)
const std::string& MusicEndingLow()
{
    static const std::string track = [] {
        std::vector<float> music = MusicLike(6 * RATE, RATE);
        std::size_t half = music.size() / 2;
        std::vector<float> first = LowPass(std::vector<float>(music.begin(), music.begin() + static_cast<long>(half)), 15000, RATE);
        std::vector<float> second = LowPass(std::vector<float>(music.begin() + static_cast<long>(half), music.end()), 12000, RATE);
        first.insert(first.end(), second.begin(), second.end());
        return StereoWav16(first, RATE);
    }();
    return track;
}

// Layer III's bitrates: the estimate is right within one of them either way.
bool WithinOneStep(const BitrateEstimate& estimate, int kbps)
{
    const int steps[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    const int count = static_cast<int>(sizeof steps / sizeof steps[0]);
    int at = static_cast<int>(std::find(steps, steps + count, kbps) - steps);
    int lowest = steps[std::max(0, at - 1)], highest = steps[std::min(count - 1, at + 1)];
    return estimate.found && estimate.lowKbps <= highest && estimate.highKbps >= lowest;
}

class BitrateTest : public testing::TestWithParam<BitrateCase>
{
};

TEST_P(BitrateTest, LameSettingIsWithinOneStep)
{
    const BitrateCase& c = GetParam();
    if (!HaveTool("lame"))
        GTEST_SKIP() << "lame is not installed (tools/setup.sh installs it)";
    TrackAnalysis analysis = Analyse(Through(c.label, Lame(c.options), c.track()));
    std::string report = FormatReport(c.label, analysis);
    ASSERT_EQ("MP3", analysis.family) << report;
    EXPECT_TRUE(WithinOneStep(analysis.bitrate, c.kbps)) << report;
    EXPECT_NE(std::string::npos, report.find("Bitrate estimate: " + BitrateText(analysis.bitrate) + " (")) << report;
}

INSTANTIATE_TEST_SUITE_P(Lame, BitrateTest,
                         testing::Values(BitrateCase{"CBR 128", "-b 128", 128, OriginalTrack},
                                         BitrateCase{"CBR 256", "-b 256", 256, OriginalTrack},
                                         BitrateCase{"CBR 320", "-b 320", 320, OriginalTrack},
                                         BitrateCase{"CBR 192, music ending low", "-b 192", 192, MusicEndingLow}),
                         LabelName());

// The bitrate an MP2 was coded at, counted from its frames' allocations:
// exactly the setting, whichever encoder made it. At the highest bitrates
// the quantisers of the lowest bands are often too fine for a 16-bit output
// to tell apart: then a least bitrate that the setting is not under, or
// none, never a wrong one. A constant bitrate is never called variable; a
// variable one (twolame's VBR) is, with the sizes its frames took.
const int MP2_EXACT = 0;
const int MP2_OR_LEAST = 1;
const int MP2_VARIABLE = 2;
struct Mp2BitrateCase
{
    const char* label;
    const char* tool;
    std::string command;
    int kbps;
    int allowed; // MP2_EXACT, or also none or a least bitrate (MP2_OR_LEAST), or MP2_VARIABLE
};

class Mp2BitrateTest : public testing::TestWithParam<Mp2BitrateCase>
{
};

TEST_P(Mp2BitrateTest, IsTheSetting)
{
    const Mp2BitrateCase& c = GetParam();
    if (!HaveTool(c.tool) || !HaveTool("ffmpeg"))
        GTEST_SKIP() << c.tool << " is not installed (tools/setup.sh installs it)";
    TrackAnalysis analysis = Analyse(Through(c.label, c.command, OriginalTrack()));
    std::string report = FormatReport(c.label, analysis);
    ASSERT_EQ("MP2", analysis.family) << report;
    if (c.allowed != MP2_EXACT && !analysis.bitrate.found)
    {
        EXPECT_NE(std::string::npos, report.find("Bitrate estimate: none (")) << report;
        return;
    }
    ASSERT_TRUE(analysis.bitrate.found) << report;
    if (c.allowed == MP2_VARIABLE)
    {
        EXPECT_NE(std::string::npos, report.find(" kbps on average, variable: frames of ")) << report;
        EXPECT_LT(analysis.bitrate.lowKbps, analysis.bitrate.highKbps) << report;
        return;
    }
    EXPECT_EQ(std::string::npos, report.find("variable")) << report;
    if (c.allowed == MP2_OR_LEAST && report.find("Bitrate estimate: at least ") != std::string::npos)
    {
        EXPECT_LE(analysis.bitrate.lowKbps, c.kbps) << report;
        EXPECT_EQ(384, analysis.bitrate.highKbps) << report;
        return;
    }
    EXPECT_EQ(c.kbps, analysis.bitrate.lowKbps) << report;
    EXPECT_EQ(c.kbps, analysis.bitrate.highKbps) << report;
    char line[40];
    std::snprintf(line, sizeof line, "Bitrate estimate: %d kbps, constant (", c.kbps);
    EXPECT_NE(std::string::npos, report.find(line)) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, Mp2BitrateTest,
    testing::Values(Mp2BitrateCase{"ffmpeg 128 kbps", "ffmpeg", Ffmpeg("-c:a mp2 -b:a 128k", "mp2", "mp3"), 128, MP2_EXACT},
                    Mp2BitrateCase{"ffmpeg 256 kbps", "ffmpeg", Ffmpeg("-c:a mp2 -b:a 256k", "mp2", "mp3"), 256, MP2_EXACT},
                    Mp2BitrateCase{"ffmpeg 320 kbps", "ffmpeg", Ffmpeg("-c:a mp2 -b:a 320k", "mp2", "mp3"), 320, MP2_OR_LEAST},
                    Mp2BitrateCase{"ffmpeg 384 kbps", "ffmpeg", Ffmpeg("-c:a mp2 -b:a 384k", "mp2", "mp3"), 384, MP2_OR_LEAST},
                    Mp2BitrateCase{"twolame 192 kbps", "twolame", Twolame("-b 192"), 192, MP2_EXACT},
                    Mp2BitrateCase{"twolame 384 kbps", "twolame", Twolame("-b 384"), 384, MP2_OR_LEAST},
                    Mp2BitrateCase{"twolame VBR", "twolame", Twolame("-V -3"), 0, MP2_VARIABLE}),
    LabelName());

// From what the granules spend to the nearest bitrate: bits = kbps * 1000 *
// 576 / rate * 0.9 (the share of a frame the lines' codes are taken for).
TEST(BitrateEstimate, FromTheGranulesBits)
{
    struct Case
    {
        const char* label;
        double bits, knownShare;
        int granules, rate;
        int kbps; // 0: no estimate
    } cases[] = {
        {"128 kbps at 44.1 kHz", 1504.7, 0.5, 100, 44100, 128},
        {"192 kbps at 48 kHz", 2073.6, 0.5, 100, 48000, 192},
        {"between 128 and 160, nearer 160", 1750, 0.5, 100, 44100, 160},
        {"320 kbps at 44.1 kHz", 3761.6, 0.4, 100, 44100, 320},
        {"too few bands read exactly", 1504.7, 0.09, 100, 44100, 0},
        {"no granule counted", 1504.7, 0.5, 0, 44100, 0},
        {"far above Layer III's top bitrate", 5000, 0.5, 100, 44100, 0},
    };
    for (const Case& c : cases)
    {
        Mp3Bits bits;
        bits.bitsPerGranule = c.bits;
        bits.knownShare = c.knownShare;
        bits.granules = c.granules;
        BitrateEstimate estimate = EstimateMp3BitrateFromBits(bits, c.rate);
        EXPECT_EQ(c.kbps != 0, estimate.found) << c.label;
        EXPECT_EQ(c.kbps, estimate.lowKbps) << c.label;
        EXPECT_EQ(c.kbps, estimate.highKbps) << c.label;
    }
}

// Either reading mostly falls short of the bitrate, so the higher is taken;
// but against a wall steady where LAME cuts, the lines only when they stand
// three steps above it.
TEST(BitrateEstimate, TheHigherReadingIsTaken)
{
    struct Case
    {
        const char* label;
        int linesKbps, edgeLow, edgeHigh; // 0: that reading found nothing
        bool steady;
        bool takesLines;
    } cases[] = {
        {"music ending below LAME's cut", 224, 128, 128, false, true},
        {"CBR frames padded on quiet music", 224, 320, 320, false, false},
        {"the lines inside the edge's range", 256, 224, 256, false, false},
        {"the lines above the edge's range", 320, 224, 256, false, true},
        {"lines read high against LAME's own wall", 192, 128, 128, true, false},
        {"music low-passed steeply by itself", 224, 128, 128, true, true},
        {"only the band edge", 0, 192, 192, true, false},
        {"only the lines", 192, 0, 0, false, true},
        {"neither", 0, 0, 0, false, false},
    };
    for (const Case& c : cases)
    {
        BitrateEstimate fromLines, fromEdge;
        fromLines.found = c.linesKbps != 0;
        fromLines.lowKbps = fromLines.highKbps = c.linesKbps;
        fromEdge.found = c.edgeLow != 0;
        fromEdge.lowKbps = c.edgeLow;
        fromEdge.highKbps = c.edgeHigh;
        EXPECT_EQ(c.takesLines, TakesMp3Lines(fromLines, fromEdge, c.steady)) << c.label;
    }
}

// The table's edges: LAME 3.100's transition bands (lame --verbose). Where
// the band edge cannot tell, no estimate rather than a wrong one.
TEST(BitrateEstimate, FromLamesLowPasses)
{
    struct Case
    {
        const char* label;
        double edgeHz, dropDb;
        int rate, channels;
        int low, high; // 0: no estimate
    } cases[] = {
        {"inside 128 kbps's transition band", 16800, 60, 44100, 2, 128, 128},
        {"just above 320 kbps's band", 20800, 60, 44100, 2, 320, 320},
        {"224 and 256 kbps share one low-pass", 19650, 60, 44100, 2, 224, 256},
        {"48 kHz: 192 kbps cuts higher", 19300, 60, 48000, 2, 192, 192},
        {"far from any LAME low-pass", 12000, 60, 44100, 2, 0, 0},
        {"at the top of the band", 22050, 0, 44100, 2, 0, 0},
        {"a gentle roll-off", 16800, 8, 44100, 2, 0, 0},
        {"mono: LAME cuts by the bitrate per channel", 16800, 60, 44100, 1, 0, 0},
        {"a rate LAME's table is not for", 16800, 60, 32000, 2, 0, 0},
    };
    for (const Case& c : cases)
    {
        BandEdge edge;
        edge.measured = true;
        edge.edgeHz = c.edgeHz;
        edge.dropDb = c.dropDb;
        BitrateEstimate estimate = EstimateMp3Bitrate(edge, c.rate, c.channels);
        EXPECT_EQ(c.low != 0, estimate.found) << c.label;
        EXPECT_EQ(c.low, estimate.lowKbps) << c.label;
        EXPECT_EQ(c.high, estimate.highKbps) << c.label;
    }
}
