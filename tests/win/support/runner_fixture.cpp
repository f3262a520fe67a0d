// See runner_fixture.h.
#include "support/runner_fixture.h"

#include <cstdlib>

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
    if (folder_.empty())
        return;
    std::wstring monitor = Wide(JoinPath(folder_, "TrellvaneG.exe"));
    for (const std::string& line : ReadRecord(folder_))
    {
        if (line.rfind("START ", 0) == 0)
            EndProcessById(static_cast<DWORD>(std::strtoul(line.c_str() + 6, nullptr, 10)), monitor);
    }
}
