// Watches the analyser while the run reads its pipes, so that no analyser
// holds its runner (and the converter's slot with it) for ever:
// - once the analyser's process has ended, its pipes get a short grace; a
//   pipe still open after it is held by something the analyser started, and
//   the analyser's job is ended, which ends that too;
// - an analyser that writes nothing at all for a long time is taken for hung
//   and ended the same way.
// Either way the pipes then end and the run finishes with what it has.
//
// One analyser per runner: the watchdog's state is process-wide.
#pragma once

#include <windows.h>

// How long an analyser may write nothing at all: ANALYSER_SILENCE_LIMIT_MS
// (run_limits.h).

// How long the pipes may stay open after the analyser's process has ended.
enum : DWORD
{
    ANALYSER_EXIT_GRACE_MS = 3000,
};

enum AnalyserEnding
{
    ANALYSER_ENDED_ITSELF,     // its pipes ended (the normal case)
    ANALYSER_ENDED_SILENT,     // ended by the watchdog: it wrote nothing for too long
    ANALYSER_ENDED_PIPES_HELD, // ended by the watchdog: its pipes outlived it
};

// Starts watching the analyser's process; `job` may be null. False when no
// thread could be started: the run then goes on unwatched, as before.
bool StartAnalyserWatchdog(HANDLE process, HANDLE job);

// Called by the readers of both pipes for every read that brought bytes.
void NoteAnalyserOutput();

// Called once both pipes have ended: stops the watchdog and says how the
// analyser ended.
AnalyserEnding StopAnalyserWatchdog();
