// The relay of one run's output to the monitor and into the report file.
//
// The converter may run several runners at once, and no run waits for
// another's analysis. Each run reads both of its analyser's streams as they
// come, writes each report line to the report file and holds it, and sends
// its block (the track start naming its track, the report lines, the
// verdict) to the monitor in one piece under the link lock as soon as its
// analysis has ended. Meanwhile one run, the live one (the first to take the
// live lock), has the monitor show its track in the title and its progress
// on the bar: it sends its track start when it becomes live and each
// progress line as it comes. A run alone is live from its start, so the
// monitor gets the messages of a run alone, in their order.
//
// When another run's block reaches the monitor while the live run's track is
// shown, the monitor has taken that block's track as its current one; the
// live run then sends its track start again, so that its own block, when it
// comes, again begins with its track start. The monitor keeps only the
// last start before each verdict, so every row is still its own track's.
#pragma once

#include <windows.h>

#include <cstddef>

// What a run may hold in memory of the output that waits to be relayed is
// RUN_HELD_MAX (run_limits.h).

struct ReportFile;

struct RunPipes
{
    ReportFile* report;
    HANDLE errorRead;
    HANDLE outputRead;
};

// Reads both streams to their end and relays the run. `trackName` is the
// destination path the monitor is told. The analyser's watchdog, if one was
// started, is told of its output and stopped once both streams have ended.
void RelayRun(const RunPipes& pipes, const wchar_t* trackName);
