// See run_lock.h.
#include "run_lock.h"

namespace {

const char RUN_LOCK_NAME[] = "Local\\Trellvane.MonitorLink";

} // namespace

RunLock::RunLock() : mutex_(CreateMutexA(nullptr, FALSE, RUN_LOCK_NAME)), owned_(false)
{
    if (mutex_ == nullptr)
        return;
    // A runner that died holding the lock leaves it abandoned; it is ours then.
    DWORD waited = WaitForSingleObject(mutex_, INFINITE);
    owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

RunLock::~RunLock()
{
    if (owned_)
        ReleaseMutex(mutex_);
    if (mutex_ != nullptr)
        CloseHandle(mutex_);
}
