// A report file on a volume that fills up during the run: the runner stops
// writing, cuts the file back to its last whole line, tells the monitor
// before the verdict and ends with exit code 10. The volume is a 64 KiB
// tmpfs that CTest mounts beside the build's programs (small_volume.sh);
// Wine reaches it through drive Z:, the Unix root.
#include "support/runner_fixture.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

const std::string INDENT(10, ' ');

// The small volume's folder, or empty when it is not there (no root, or a
// Wine that does not see the build tree's mounts).
std::string SmallVolume()
{
    std::string bin = BuildFolder();
    std::string folder = bin.substr(0, bin.find_last_of('\\')) + "\\small-volume";
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExA((folder + "\\").c_str(), &available, &total, &free))
        return std::string();
    return total.QuadPart > 0 && total.QuadPart <= 1024 * 1024 ? folder : std::string();
}

TEST_F(RunnerTest, ReportThatFillsItsVolumeKeepsItsWholeLinesAndEndsWithExitCode10)
{
    const std::string volume = SmallVolume();
    if (volume.empty())
        GTEST_SKIP() << "no small volume beside the build (CTest mounts one when run as root)";
    const std::string line(900, 'a');
    const std::string verdict = "This track looks like CDDA with probability 97%";
    PrepareTrack("progress\noutrep 200 " + line + "\\r\\n\nout " + verdict + "\\r\\n\n");
    const std::string destination = volume + "\\report.out";
    DeleteFileA(destination.c_str());

    ProcessResult result = RunRunner(folder_, "-i " + Quoted(Track()) + " -o " + Quoted(destination));

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 10u);
    // Whole lines only, so that the file keeps the report's form.
    const std::string report = ReadBytes(destination);
    const std::string whole = INDENT + line + "\r\n";
    EXPECT_GT(report.size(), 0u);
    EXPECT_LT(report.size(), 200 * whole.size());
    EXPECT_EQ(report.size() % whole.size(), 0u);
    EXPECT_EQ(report.substr(0, whole.size()), whole);
    DeleteFileA(destination.c_str());
    // Every line still reached the monitor, then the runner's line, then
    // the verdict.
    std::vector<std::string> messages = LinkMessages();
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages.back(), "VERDICT 1 97");
    const std::string note = "TrellvaneP: the report file could not be written (system error 112, the disk is full); "
                             "it holds only the lines before that, and the track counts as failed.";
    EXPECT_EQ(messages[messages.size() - 2], "LINE_READY 0 " + std::to_string(note.size()) + " |" + note + "|");
    EXPECT_EQ(messages[messages.size() - 3],
              "LINE_READY 0 " + std::to_string(INDENT.size() + verdict.size()) + " |" + INDENT + verdict + "|");
    EXPECT_EQ(messages.size(), 2u + 11u + 200u + 3u);
}

} // namespace
