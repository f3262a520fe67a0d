// The grid tests on a short track made here, encoded at test time by lame
// (-V0, no low-pass worth the name) and by ffmpeg's AAC encoder, decoded
// back: the codec is caught and named; the same audio never encoded is not.
// Skips where lame or ffmpeg is missing (tools/setup.sh installs both), and
// under Windows, where those tools of the build machine cannot run.
#include "track_analysis.h"

#include "analyser/test_signals.h"
#include "analyser/wav_test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const int RATE = 44100;

bool HaveTool(const char* name)
{
#ifdef _WIN32
    (void)name;
    return false;
#else
    std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
#endif
}

std::string Folder()
{
    return testing::TempDir();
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
    static const std::string track = StereoWav16(MusicLike(4 * RATE, RATE), RATE);
    return track;
}

TrackAnalysis Analyse(const std::string& bytes)
{
    return AnalyseTrack(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), [](int) {});
}

// Encodes the original with `encode` (IN and OUT stand for the files) and
// decodes it with `decode` to a WAV file; returns its bytes.
std::string ThroughCodec(const std::string& name, const std::string& encode, const std::string& decode)
{
    std::string in = Folder() + "trellvane_grid_" + name + ".wav";
    std::string coded = Folder() + "trellvane_grid_" + name + ".coded";
    std::string out = Folder() + "trellvane_grid_" + name + "_decoded.wav";
    WriteFile(in, OriginalTrack());
    std::string command = encode + " \"" + in + "\" \"" + coded + "\" && " + decode + " \"" + coded + "\" \"" + out + "\"";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    std::string bytes = ReadFile(out);
    std::remove(in.c_str());
    std::remove(coded.c_str());
    std::remove(out.c_str());
    return bytes;
}

const double CAUGHT = 8;     // a grid score that names the family
const double UNTOUCHED = 6;  // audio that never met a codec stays under this

TEST(GridTest, CatchesLameV0)
{
    if (!HaveTool("lame"))
        GTEST_SKIP() << "lame is not installed (tools/setup.sh installs it)";
    TrackAnalysis analysis = Analyse(ThroughCodec("lame", "lame --quiet -V0", "lame --quiet --decode"));
    ASSERT_TRUE(analysis.problem.empty()) << analysis.problem;
    EXPECT_GT(analysis.mp3.score, CAUGHT);
    EXPECT_EQ(SOURCE_LOSSY, analysis.kind);
    EXPECT_EQ("MP3", analysis.family);
}

TEST(GridTest, CatchesFfmpegAac)
{
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed (tools/setup.sh installs it)";
    // ffmpeg picks the container by the name; the helper's files need it said.
    TrackAnalysis analysis = Analyse(ThroughCodec(
        "aac", "sh -c 'ffmpeg -nostdin -loglevel error -y -i \"$0\" -c:a aac -b:a 128k -f adts \"$1\"'",
        "sh -c 'ffmpeg -nostdin -loglevel error -y -f aac -i \"$0\" -c:a pcm_s16le -f wav \"$1\"'"));
    ASSERT_TRUE(analysis.problem.empty()) << analysis.problem;
    EXPECT_GT(analysis.aac.score, CAUGHT);
    EXPECT_EQ(SOURCE_LOSSY, analysis.kind);
    EXPECT_EQ("AAC", analysis.family);
}

TEST(GridTest, LeavesTheUnencodedTrackAlone)
{
    TrackAnalysis analysis = Analyse(OriginalTrack());
    ASSERT_TRUE(analysis.problem.empty()) << analysis.problem;
    EXPECT_LT(analysis.mp3.score, UNTOUCHED);
    EXPECT_LT(analysis.aac.score, UNTOUCHED);
    EXPECT_LT(analysis.vorbis.score, UNTOUCHED);
    EXPECT_EQ(SOURCE_CDDA, analysis.kind);
    EXPECT_EQ("none", analysis.family);
}

} // namespace
