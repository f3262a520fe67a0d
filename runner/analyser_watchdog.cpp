// See analyser_watchdog.h.
//
// The watchdog is a thread of its own because the run's thread spends its
// time inside blocking reads of the pipes; ending the analyser's job is what
// makes those reads return.
#include "analyser_watchdog.h"

#include "run_limits.h"
#include "unbiased_clock.h"

namespace {

enum : DWORD
{
    // Waits are cut into slices this long, each checked against the
    // unbiased clock, so that time asleep never counts even where a wait's
    // own time-out would count it.
    WATCH_SLICE_MS = 250,
    // The exit code the watchdog gives an analyser it ends.
    ANALYSER_ENDED_EXIT_CODE = 1,
};

HANDLE g_process = nullptr;
HANDLE g_job = nullptr;
HANDLE g_pipesEnded = nullptr;
HANDLE g_thread = nullptr;
volatile LONG64 g_lastOutputMs = 0;
volatile LONG g_ending = ANALYSER_ENDED_ITSELF;

ULONGLONG SilentForMs()
{
    ULONGLONG now = UnbiasedMs();
    ULONGLONG last = static_cast<ULONGLONG>(InterlockedCompareExchange64(&g_lastOutputMs, 0, 0));
    return now > last ? now - last : 0;
}

// Ends the analyser and everything in its job. The process itself is ended
// too, for an analyser that could not be put in the job.
void EndAnalyser(AnalyserEnding why)
{
    InterlockedExchange(&g_ending, why);
    if (g_job != nullptr)
        TerminateJobObject(g_job, ANALYSER_ENDED_EXIT_CODE);
    TerminateProcess(g_process, ANALYSER_ENDED_EXIT_CODE);
}

// True once the pipes have ended; false when `limitMs` of unbiased time
// passed first.
bool WaitForPipesEnd(ULONGLONG limitMs)
{
    ULONGLONG started = UnbiasedMs();
    for (;;)
    {
        if (WaitForSingleObject(g_pipesEnded, WATCH_SLICE_MS) == WAIT_OBJECT_0)
            return true;
        if (UnbiasedMs() - started >= limitMs)
            return false;
    }
}

DWORD WINAPI WatchAnalyser(void*)
{
    HANDLE waits[2] = {g_pipesEnded, g_process};
    for (;;)
    {
        if (SilentForMs() >= ANALYSER_SILENCE_LIMIT_MS)
        {
            EndAnalyser(ANALYSER_ENDED_SILENT);
            return 0;
        }
        DWORD woken = WaitForMultipleObjects(2, waits, FALSE, WATCH_SLICE_MS);
        if (woken == WAIT_OBJECT_0)
            return 0;
        if (woken == WAIT_OBJECT_0 + 1)
        {
            if (!WaitForPipesEnd(ANALYSER_EXIT_GRACE_MS))
                EndAnalyser(ANALYSER_ENDED_PIPES_HELD);
            return 0;
        }
        if (woken == WAIT_FAILED)
            return 0;
    }
}

} // namespace

bool StartAnalyserWatchdog(HANDLE process, HANDLE job)
{
    g_process = process;
    g_job = job;
    InterlockedExchange64(&g_lastOutputMs, static_cast<LONG64>(UnbiasedMs()));
    g_pipesEnded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (g_pipesEnded == nullptr)
        return false;
    g_thread = CreateThread(nullptr, 0, WatchAnalyser, nullptr, 0, nullptr);
    return g_thread != nullptr;
}

void NoteAnalyserOutput()
{
    InterlockedExchange64(&g_lastOutputMs, static_cast<LONG64>(UnbiasedMs()));
}

AnalyserEnding StopAnalyserWatchdog()
{
    if (g_thread != nullptr)
    {
        SetEvent(g_pipesEnded);
        WaitForSingleObject(g_thread, INFINITE);
        CloseHandle(g_thread);
        g_thread = nullptr;
    }
    return static_cast<AnalyserEnding>(InterlockedCompareExchange(&g_ending, 0, 0));
}
