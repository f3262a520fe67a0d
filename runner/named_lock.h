// What the runners of a session share, through named kernel objects. The
// converter may start several runners at once:
// - the attach lock covers finding or starting the monitor and waiting for
//   its window, so that two runners never start two monitors;
// - the link lock is held only while a run sends a group of messages that
//   must not be split: its whole block (track start, report lines, verdict)
//   once its analysis has ended, or one message of the live run;
// - the live lock is held by the one run whose progress and title the
//   monitor shows while it analyses (see run_relay.h);
// - the interruption event is set by every run that sends its block while
//   another may be live, so that the live run names its track again.
// The analysers themselves run side by side, outside all of them.
#pragma once

#include <windows.h>

#define ATTACH_LOCK_NAME "Local\\Trellvane.MonitorAttach"
#define LINK_LOCK_NAME "Local\\Trellvane.MonitorLink"
#define LIVE_LOCK_NAME "Local\\Trellvane.MonitorLive"
#define BLOCK_INTERRUPTED_EVENT_NAME "Local\\Trellvane.LiveBlockInterrupted"

// A finished run waits for the link at most LINK_WAIT_LIMIT_MS
// (run_limits.h) before it gives up relaying.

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
    bool IsHeld() const { return owned_; }

private:
    HANDLE mutex_;
    bool owned_;
};

// A named manual-reset event shared by the runners of the session.
class NamedFlag
{
public:
    explicit NamedFlag(const char* name);
    ~NamedFlag();
    NamedFlag(const NamedFlag&) = delete;
    NamedFlag& operator=(const NamedFlag&) = delete;

    // False when the flag could not be made; it then reads as lowered.
    bool IsAvailable() const { return event_ != nullptr; }
    void Raise();
    void Lower();
    bool IsRaised() const;

private:
    HANDLE event_;
};
