// What keeps the analyser's process tied to its run: it inherits nothing but
// its two pipe ends, and it lives in a job that ends it when the runner ends,
// however the runner ends (its own exit, the converter ending it, a crash).
#pragma once

#include <windows.h>

// A list of the only handles a child may inherit, to be passed in a
// STARTUPINFOEX. Owns the attribute list.
class InheritedHandleList
{
public:
    InheritedHandleList(HANDLE first, HANDLE second);
    ~InheritedHandleList();
    InheritedHandleList(const InheritedHandleList&) = delete;
    InheritedHandleList& operator=(const InheritedHandleList&) = delete;

    // Null when the list could not be made; the child then inherits every
    // inheritable handle, as without a list.
    LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return list_; }

private:
    HANDLE handles_[2];
    LPPROC_THREAD_ATTRIBUTE_LIST list_;
};

// A job whose processes end when its last handle closes; null if none could
// be made. The runner holds the handle until it ends and never passes it on.
HANDLE CreateAnalyserJob();

// Puts the analyser, started suspended, into the job and lets it run. It
// runs also when it cannot be put there (no job, or a job of the converter's
// that takes no nested one).
void PutAnalyserInJob(HANDLE job, const PROCESS_INFORMATION& analyser);
