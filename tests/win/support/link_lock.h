// The runners' link lock, taken by a test as a runner takes it, so that a
// test can keep every runner from relaying for as long as it likes.
#pragma once

#include "runner/named_lock.h"

#include <windows.h>

class HeldLinkLock
{
public:
    HeldLinkLock() : mutex_(CreateMutexA(nullptr, FALSE, LINK_LOCK_NAME))
    {
        WaitForSingleObject(mutex_, INFINITE);
    }
    ~HeldLinkLock() { Release(); }
    HeldLinkLock(const HeldLinkLock&) = delete;
    HeldLinkLock& operator=(const HeldLinkLock&) = delete;

    void Release()
    {
        if (mutex_ == nullptr)
            return;
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }

private:
    HANDLE mutex_;
};
