// Keeps runs that the converter starts at the same time from mixing their
// messages at the monitor, and from starting two monitors: each run holds a
// named mutex from before it looks for the monitor until it ends.
#pragma once

#include <windows.h>

class RunLock
{
public:
    RunLock();
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

private:
    HANDLE mutex_;
    bool owned_;
};
