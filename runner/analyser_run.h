// The analyser's run: its pipes, the report file, and the relay of its output.
#pragma once

#include "analyser_command.h"

#include <windows.h>

// Returns the runner's exit code: 0 when both output streams were read to
// their end, 1 when a pipe could not be made, 2 when the analyser could not
// be started, 10 when the report file could not be created, or could not be
// written whole (what was relayed has reached the monitor by then).
int RunAnalyser(const AnalyserCommand& command, const wchar_t* destinationPath);

// Creates (or replaces) the report file at exactly the destination path the
// converter gave; INVALID_HANDLE_VALUE when it cannot.
HANDLE CreateReportFile(const wchar_t* destinationPath);

enum : int
{
    EXIT_ANALYSED = 0,
    EXIT_FAILED = 1,
    EXIT_ANALYSER_NOT_STARTED = 2,
    EXIT_REPORT_NOT_CREATED = 10,
    EXIT_REPORT_NOT_WRITTEN = 10,
};
