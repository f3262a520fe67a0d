// See runner_fixture.h.
#include "support/runner_fixture.h"

#include <cstdlib>

namespace {

// Starts the monitor ahead of a runner, filters its record and ends monitors by the ids recorded
// there. These methods use folder_, so PrepareTrack must run before StartMonitorFirst.
enum : DWORD
{
    MONITOR_WINDOW_LIMIT_MS = 60000,
};

} // namespace

void RunnerTest::StartMonitorFirst() const
{
    HANDLE monitor = StartProgram(folder_, "TrellvaneG.exe", "");
    ASSERT_NE(monitor, nullptr) << "could not start the monitor in " << folder_;
    // This drops only our handle; the monitor runs on.
    CloseHandle(monitor);
    ASSERT_NE(WaitForMonitorWindow(MONITOR_WINDOW_LIMIT_MS), nullptr) << "the monitor showed no window";
}

std::vector<std::string> RunnerTest::LinkMessages() const
{
    std::vector<std::string> messages;
    for (const std::string& line : ReadRecord(folder_))
    {
        if (line.rfind("START ", 0) != 0 && line != "WINDOW")
            messages.push_back(line);
    }
    return messages;
}

void RunnerTest::EndRecordedMonitors() const
{
    // A test that never called PrepareTrack has no record to read.
    if (folder_.empty())
        return;
    std::wstring monitor = Wide(JoinPath(folder_, "TrellvaneG.exe"));
    for (const std::string& line : ReadRecord(folder_))
    {
        // The id follows the six characters of "START "; passing the image path too spares another
        // program that has since got the same id.
        if (line.rfind("START ", 0) == 0)
            EndProcessById(static_cast<DWORD>(std::strtoul(line.c_str() + 6, nullptr, 10)), monitor);
    }
}
