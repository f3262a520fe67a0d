// See analyser_process.h.
#include "analyser_process.h"

#include <cstdlib>

InheritedHandleList::InheritedHandleList(HANDLE first, HANDLE second) : handles_{first, second}, list_(nullptr)
{
    SIZE_T size = 0;
    // With no list given, this call is meant to fail and only reports in size how many bytes a
    // list of one attribute takes, so its result is not checked.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    list_ = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(std::malloc(size));
    if (list_ == nullptr)
        return;
    if (!InitializeProcThreadAttributeList(list_, 1, 0, &size))
    {
        std::free(list_);
        list_ = nullptr;
        return;
    }
    // The list keeps a pointer to handles_, not a copy, so the array is a member and lives as long
    // as the list does.
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_, sizeof handles_, nullptr,
                                   nullptr))
    {
        DeleteProcThreadAttributeList(list_);
        std::free(list_);
        list_ = nullptr;
    }
}

InheritedHandleList::~InheritedHandleList()
{
    if (list_ == nullptr)
        return;
    DeleteProcThreadAttributeList(list_);
    std::free(list_);
}

HANDLE CreateAnalyserJob()
{
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job == nullptr)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
    {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

void PutAnalyserInJob(HANDLE job, const PROCESS_INFORMATION& analyser)
{
    // Assigning comes before resuming, so that whatever the analyser starts is in the job too. Its
    // result is not needed, as the thread must be resumed either way.
    if (job != nullptr)
        AssignProcessToJobObject(job, analyser.hProcess);
    ResumeThread(analyser.hThread);
}
