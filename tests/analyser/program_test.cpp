// The native TrellvaneA program through its standard streams: progress lines
// with "analysis" and the per cent as their only digits, then the report;
// the outside analyser's options are accepted and ignored.
#include "analyser/test_signals.h"
#include "analyser/wav_test_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct ProgramRun
{
    int status;
    std::string out;
    std::string err;
};

// The streams go to files named after the test, since CTest runs the tests
// of this file side by side.
ProgramRun RunAnalyser(const std::string& arguments)
{
    std::string stem = testing::TempDir() + "trellvane_a_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string out = stem + "_out.txt";
    std::string err = stem + "_err.txt";
    std::string command = std::string("\"") + TRELLVANE_A_PATH + "\" " + arguments + " >\"" + out + "\" 2>\"" + err + "\"";
    ProgramRun run;
    run.status = std::system(command.c_str());
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

TEST(AnalyserProgram, ProgressThenReport)
{
    std::string track = testing::TempDir() + "trellvane a track.wav";
    {
        std::ofstream file(track, std::ios::binary);
        file << StereoWav16(LowPass(WhiteNoise(3 * 44100, 0.5f, 9), 16000, 44100), 44100);
    }
    ProgramRun run = RunAnalyser("-v -m0 \"" + track + "\"");
    std::remove(track.c_str());
    EXPECT_EQ(0, run.status);
    std::vector<std::string> progress = Lines(run.err);
    ASSERT_FALSE(progress.empty());
    int last = -1;
    for (const std::string& line : progress)
    {
        ASSERT_NE(std::string::npos, line.find("analysis")) << line;
        std::string digits;
        for (char c : line)
            if (std::isdigit(static_cast<unsigned char>(c)))
                digits += c;
        ASSERT_FALSE(digits.empty()) << line;
        int percent = std::atoi(digits.c_str());
        EXPECT_GT(percent, last) << line;
        last = percent;
    }
    EXPECT_EQ(100, last);
    std::vector<std::string> report = Lines(run.out);
    ASSERT_GE(report.size(), 4u) << run.out;
    EXPECT_EQ("Processing file: [" + track + "]", report[1]);
    // Noise cut at 16 kHz by a steady brick wall, but no codec's grid: reported, not judged lossy.
    EXPECT_NE(std::string::npos, run.out.find("\nBand-limited at ")) << run.out;
    EXPECT_EQ(0u, report.back().find("This track looks like CDDA with probability ")) << run.out;
}

TEST(AnalyserProgram, UnreadableFileIsNotQualified)
{
    ProgramRun run = RunAnalyser("-v \"" + testing::TempDir() + "no such file.wav\"");
    EXPECT_EQ(0, run.status);
    EXPECT_NE(std::string::npos, run.out.find("Reason: the file cannot be read\n")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("\nCould not qualify the source of this track\n")) << run.out;
}

// --evidence gives the measures the verdict was drawn from, also where they
// were too few to judge on (the fit must see such a track to leave it out);
// a file refused before any measure has none.
TEST(AnalyserProgram, EvidenceWhereverMeasured)
{
    std::string track = testing::TempDir() + "trellvane sparse hits.wav";
    {
        std::ofstream file(track, std::ios::binary);
        file << StereoWav16(SparseHits(8 * 44100, 44100), 44100);
    }
    ProgramRun run = RunAnalyser("-v --evidence \"" + track + "\"");
    std::remove(track.c_str());
    EXPECT_NE(std::string::npos, run.out.find("\nCould not qualify the source of this track\n")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("\nEvidence: MP3 ")) << run.out;
    ProgramRun refused = RunAnalyser("-v --evidence \"" + testing::TempDir() + "no such file.wav\"");
    EXPECT_EQ(std::string::npos, refused.out.find("Evidence:")) << refused.out;
}

TEST(AnalyserProgram, NoTrackIsAUsageError)
{
    ProgramRun run = RunAnalyser("-v -m2");
    EXPECT_NE(0, run.status);
    EXPECT_TRUE(run.out.empty());
}

} // namespace
