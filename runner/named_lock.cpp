// See named_lock.h.
#include "named_lock.h"

NamedLock::NamedLock(const char* name) : mutex_(CreateMutexA(nullptr, FALSE, name)), owned_(false) {}

NamedLock::~NamedLock()
{
    Release();
    if (mutex_ != nullptr)
        CloseHandle(mutex_);
}

bool NamedLock::Acquire(DWORD timeoutMs)
{
    // A repeated Acquire does not wait again: a mutex counts its owner's waits, and Release gives
    // back just one.
    if (mutex_ == nullptr || owned_)
        return true;
    // A runner that died holding the lock leaves it abandoned; it is ours then.
    DWORD waited = WaitForSingleObject(mutex_, timeoutMs);
    owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    return owned_;
}

void NamedLock::Release()
{
    // Skips a second Release, such as the destructor's after an early one.
    if (owned_)
        ReleaseMutex(mutex_);
    owned_ = false;
}

NamedFlag::NamedFlag(const char* name) : event_(CreateEventA(nullptr, TRUE, FALSE, name)) {}

NamedFlag::~NamedFlag()
{
    if (event_ != nullptr)
        CloseHandle(event_);
}

void NamedFlag::Raise()
{
    if (event_ != nullptr)
        SetEvent(event_);
}

void NamedFlag::Lower()
{
    if (event_ != nullptr)
        ResetEvent(event_);
}

bool NamedFlag::IsRaised() const
{
    // A zero time-out only looks, and a manual-reset event stays set after a successful wait, so
    // other runners still see it raised.
    return event_ != nullptr && WaitForSingleObject(event_, 0) == WAIT_OBJECT_0;
}
