// The report TrellvaneA writes, as the runner reads it: banner, file, the
// measures, and exactly one verdict line in the contract's words whose only
// digits are the probability; the verdict drawn from hand-made measures.
#include "track_analysis.h"
#include "verdict.h"

#include "common/case_name.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

bool HasVerdictPhrase(const std::string& line)
{
    return line.find("This track looks like CDDA with probability") != std::string::npos ||
           line.find("This track looks like MPEG with probability") != std::string::npos ||
           line.find("Could not qualify the source of this track") != std::string::npos;
}

TrackAnalysis Measured(SourceKind kind, int probability)
{
    TrackAnalysis analysis;
    analysis.sampleRate = 44100;
    analysis.channels = 2;
    analysis.bitsPerSample = 16;
    analysis.seconds = 200;
    analysis.edge.measured = true;
    analysis.edge.edgeHz = 16000;
    analysis.edge.dropDb = 40;
    analysis.edge.steadyShare = 0.95;
    analysis.mp3.measured = true;
    analysis.mp3.score = 41.5;
    analysis.mp3.framesTested = 200;
    analysis.mp3.framesPassed = 180;
    analysis.family = "MP3";
    analysis.kind = kind;
    analysis.probability = probability;
    return analysis;
}

TrackAnalysis Refused(const char* why)
{
    TrackAnalysis analysis;
    analysis.problem = why;
    return analysis;
}

// Measured, but no family tested frames enough to judge on.
TrackAnalysis Untested()
{
    TrackAnalysis analysis = Measured(SOURCE_UNQUALIFIED, 0);
    analysis.mp3.framesTested = 5;
    analysis.mp3.framesPassed = 1;
    analysis.family = "none";
    analysis.problem = "too few frames fit for any codec's grid test";
    return analysis;
}

struct ReportCase
{
    const char* label;
    TrackAnalysis analysis;
    const char* verdict;
    const char* reason; // a line the report must hold, or ""
};

class ReportTest : public testing::TestWithParam<ReportCase>
{
};

TEST_P(ReportTest, OneVerdictLineAfterTheMeasures)
{
    const ReportCase& c = GetParam();
    std::string report = FormatReport("C:\\Music\\A track 2.wav", c.analysis);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ('\n', report.back());
    std::vector<std::string> lines = Lines(report);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(0u, lines[0].find("TrellvaneA " TRELLVANE_VERSION));
    EXPECT_EQ("Processing file: [C:\\Music\\A track 2.wav]", lines[1]);
    int verdicts = 0;
    for (const std::string& line : lines)
        verdicts += HasVerdictPhrase(line) ? 1 : 0;
    EXPECT_EQ(1, verdicts);
    EXPECT_EQ(c.verdict, lines.back());
    EXPECT_NE(std::string::npos, report.find(c.reason)) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, ReportTest,
    testing::Values(
        ReportCase{"lossy", Measured(SOURCE_LOSSY, 97), "This track looks like MPEG with probability 97%", "Believed codec family: MP3"},
        ReportCase{"lossless", Measured(SOURCE_CDDA, 88), "This track looks like CDDA with probability 88%", "Band edge: 16000 Hz"},
        ReportCase{"frames counted", Measured(SOURCE_LOSSY, 99), "This track looks like MPEG with probability 99%", "; 180 of 200 frames pass)"},
        ReportCase{"not a WAV file", Refused("not a WAV file"), "Could not qualify the source of this track", "Reason: not a WAV file"},
        ReportCase{"too short", Refused("too short to judge (under 2 seconds)"), "Could not qualify the source of this track", "Reason: too short"},
        ReportCase{"measured on too little", Untested(), "Could not qualify the source of this track", "Reason: too few frames"}),
    LabelName());

// A track measured on too little still shows what was measured.
TEST(ReportMeasures, UntestedTrackKeepsItsMeasures)
{
    std::string report = FormatReport("x.wav", Untested());
    EXPECT_NE(std::string::npos, report.find("Band edge: 16000 Hz")) << report;
    EXPECT_NE(std::string::npos, report.find("; 1 of 5 frames pass)")) << report;
    EXPECT_EQ(std::string::npos, report.find("looks like")) << report;
}

TEST(ReportMeasures, MeasureLinesNeverHoldTheVerdictsWords)
{
    std::vector<std::string> lines = Lines(FormatReport("x.wav", Measured(SOURCE_LOSSY, 70)));
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    {
        EXPECT_EQ(std::string::npos, lines[i].find("looks like")) << lines[i];
        EXPECT_EQ(std::string::npos, lines[i].find("Could not qualify")) << lines[i];
    }
}

GridResult Grid(int tested, int passed, double score = 0)
{
    GridResult grid;
    grid.measured = true;
    grid.framesTested = tested;
    grid.framesPassed = passed;
    grid.score = score;
    return grid;
}

BandEdge Edge(double hz, double drop, double steady)
{
    BandEdge edge;
    edge.measured = true;
    edge.edgeHz = hz;
    edge.dropDb = drop;
    edge.steadyShare = steady;
    return edge;
}

struct JudgeCase
{
    const char* label;
    BandEdge edge;
    FamilyGrids grids; // MP3, MP2, AAC, Vorbis, Opus
    bool lossy;
    const char* family;
    bool bandLimited;
    bool judged = true; // false: no family tested frames enough for a verdict
};

class JudgeTest : public testing::TestWithParam<JudgeCase>
{
};

// A frame passes by chance once in its references + 1, so the same passes
// weigh more where a family reads more references. Frames that fail do so on
// their last reference only, and 8-reference frames carry a larger value
// past their eighth that must not count.
TEST(PassedExcess, ChanceFollowsTheReferencesRead)
{
    struct Case
    {
        const char* label;
        int references;
        double chance, excess; // (24 - 144 c) / sqrt(144 c (1 - c))
    } cases[] = {
        {"8 references", 8, 1.0 / 9, 2.1213},
        {"15 references", 15, 1.0 / 16, 5.1640},
    };
    for (const Case& c : cases)
    {
        std::vector<FrameCount> frames(144);
        for (std::size_t i = 0; i < frames.size(); ++i)
        {
            FrameCount& frame = frames[i];
            frame.references = c.references;
            frame.counted = 100;
            frame.atGrid = 10;
            for (int r = 0; r < GRID_REFERENCES_MOST; ++r)
                frame.reference[r] = r < c.references ? 5 : 50;
            if (i >= 24)
                frame.reference[c.references - 1] = 10;
        }
        GridResult grid;
        grid.measured = true;
        SumUpFrames(frames, 1, &grid);
        EXPECT_EQ(24, grid.framesPassed) << c.label;
        EXPECT_DOUBLE_EQ(c.chance, grid.chance) << c.label;
        EXPECT_NEAR(c.excess, PassedExcess(grid), 1e-4) << c.label;
    }
}

// A wall may lower the lossless verdict's probability (by the weight the
// fit gives it, which may be none), never turns it, and is reported.
TEST(JudgeWall, AtMostLowersTheLosslessProbability)
{
    GridResult chance = Grid(240, 27);
    FamilyGrids grids = {chance, chance, chance, chance, chance};
    Judgement open = JudgeSource(Edge(22050, 0, 0), grids, 44100);
    Judgement walled = JudgeSource(Edge(16000, 45, 0.97), grids, 44100);
    EXPECT_FALSE(walled.lossy);
    EXPECT_TRUE(walled.bandLimited);
    EXPECT_LE(walled.probability, open.probability);
}

TEST_P(JudgeTest, JudgesAndNamesTheFamily)
{
    const JudgeCase& c = GetParam();
    Judgement judgement = JudgeSource(c.edge, c.grids, 44100);
    EXPECT_EQ(c.lossy, judgement.lossy);
    EXPECT_EQ(c.family, judgement.family);
    EXPECT_EQ(c.bandLimited, judgement.bandLimited);
    EXPECT_EQ(c.judged, judgement.judged);
    if (!c.judged)
        EXPECT_EQ(0, judgement.probability);
    else
    {
        EXPECT_GE(judgement.probability, 50);
        EXPECT_LE(judgement.probability, 99);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Measures, JudgeTest,
    testing::Values(
        // Chance alone passes about one frame in nine (codec_grid.h); columns: MP3, MP2, AAC, Vorbis, Opus.
        JudgeCase{"chance level", Edge(22050, 0, 0), {Grid(240, 27), Grid(240, 0), Grid(240, 30), Grid(240, 25), GridResult()}, false, "none", false},
        JudgeCase{"strong MP3 grid", Edge(22050, 0, 0), {Grid(240, 230), Grid(240, 2), Grid(240, 30), Grid(240, 20), GridResult()}, true, "MP3", false},
        JudgeCase{"MP2 lattice", Edge(19000, 40, 0.9), {Grid(240, 30), Grid(240, 236), Grid(240, 20), Grid(240, 25), GridResult()}, true, "MP2", false},
        JudgeCase{"AAC over Vorbis", Edge(20000, 25, 0.4), {Grid(240, 20), Grid(240, 0), Grid(240, 235, 410), Grid(240, 150, 217), GridResult()}, true, "AAC", false},
        // Both MDCT families pass every frame: the higher grid score names it, whichever comes first.
        JudgeCase{"Vorbis and AAC alike, Vorbis zeros whole", Edge(22050, 0, 0), {Grid(240, 25), Grid(240, 0), Grid(240, 240, 202), Grid(240, 240, 1369), GridResult()}, true, "Vorbis", false},
        JudgeCase{"AAC and Vorbis alike, AAC zeros whole", Edge(22050, 0, 0), {Grid(240, 25), Grid(240, 0), Grid(240, 240, 1094), Grid(240, 240, 287), GridResult()}, true, "AAC", false},
        // Families of different transforms: the passing frames decide, not the scores.
        JudgeCase{"MP3 over AAC with a higher AAC score", Edge(22050, 0, 0), {Grid(240, 238, 50), Grid(240, 0), Grid(240, 120, 400), Grid(240, 30), GridResult()}, true, "MP3", false},
        JudgeCase{"Vorbis grid", Edge(22050, 0, 0), {Grid(240, 25), Grid(240, 0), Grid(240, 90), Grid(240, 238), GridResult()}, true, "Vorbis", false},
        JudgeCase{"Opus grid", Edge(20000, 60, 0.95), {Grid(240, 20), Grid(240, 0), Grid(240, 31), Grid(240, 24), Grid(240, 150)}, true, "Opus", false},
        JudgeCase{"Opus at chance beside an AAC grid", Edge(22050, 0, 0), {Grid(240, 20), Grid(240, 0), Grid(240, 220), Grid(240, 60), Grid(240, 30)}, true, "AAC", false},
        // Under eight frames tested in every family nothing could have been caught: not judged.
        JudgeCase{"too few frames to tell", Edge(22050, 0, 0), {Grid(7, 7), Grid(7, 7), Grid(7, 0), Grid(6, 1), GridResult()}, false, "none", false, false},
        JudgeCase{"not measured", Edge(16000, 45, 0.97), {GridResult(), GridResult(), GridResult(), GridResult(), GridResult()}, false, "none", false, false},
        JudgeCase{"eight frames in one family", Edge(22050, 0, 0), {Grid(8, 1), GridResult(), GridResult(), GridResult(), GridResult()}, false, "none", false},
        JudgeCase{"steady wall without a grid", Edge(16000, 45, 0.97), {Grid(240, 30), Grid(240, 0), Grid(240, 25), Grid(240, 26), GridResult()}, false, "none", true},
        JudgeCase{"roll-off near the top", Edge(21500, 30, 0.9), {Grid(240, 30), Grid(240, 0), Grid(240, 25), Grid(240, 26), GridResult()}, false, "none", false}),
    LabelName());

} // namespace
