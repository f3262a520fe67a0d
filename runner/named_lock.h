// The runner's two locks, shared by every runner of the session through
// named mutexes. The converter may start several runners at once:
// - the attach lock covers finding or starting the monitor and waiting for
//   its window, so that two runners never start two monitors;
// - the link lock is held from the track's start message to its verdict, so
//   that runs reach the monitor one whole run at a time: the link has one
//   mailbox and one current track.
// The analysers themselves run side by side, outside both locks.
#pragma once

#include <windows.h>

#define ATTACH_LOCK_NAME "Local\\Trellvane.MonitorAttach"
#define LINK_LOCK_NAME "Local\\Trellvane.MonitorLink"

// How long a run waits for the link before it gives up relaying. The run
// ahead of it holds the link for as long as its own analysis takes, so the
// limit is far above any one track's analysis, a whole disc image in one file
// included; yet a run hung while it holds the link stops each waiting track
// for this long only, not for ever. A test build sets a shorter limit.
#ifndef RUNNER_LINK_WAIT_LIMIT_MS
#define RUNNER_LINK_WAIT_LIMIT_MS (30 * 60 * 1000)
#endif

enum : DWORD
{
    LINK_WAIT_LIMIT_MS = RUNNER_LINK_WAIT_LIMIT_MS,
};

class NamedLock
{
public:
    // Opens the lock, creating it if no runner has yet; does not wait.
    explicit NamedLock(const char* name);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Waits up to `timeoutMs` for the lock; true once it is held. A lock
    // that could not be made guards nothing and counts as held at once.
    bool Acquire(DWORD timeoutMs);
    // Lets the next runner in before this one ends.
    void Release();

private:
    HANDLE mutex_;
    bool owned_;
};
