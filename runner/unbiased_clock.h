// The clock every wait of the runner is measured by: milliseconds of the
// system's interrupt time without the time spent asleep or hibernating,
// which is what this clock is documented to leave out. GetTickCount goes on
// counting while a laptop sleeps, and QueryPerformanceCounter is not
// promised to stop; a limit measured by either would pass at once on resume
// for every runner that was waiting when the lid closed.
#pragma once

#include <windows.h>

inline ULONGLONG UnbiasedMs()
{
    ULONGLONG hundredNs = 0;
    QueryUnbiasedInterruptTime(&hundredNs);
    return hundredNs / 10000;
}
