// TrellvaneP: started by the converter once per track as if it were an
// encoder. It checks its arguments, attaches to the monitor (starting it if
// need be), runs the analyser on the track and relays its output. The exit
// code is its only answer; it prints nothing.
//
// It reads its command line in UTF-16 (wmain), so that paths reach it
// exactly as the converter wrote them, whatever the script of the names and
// whatever the ANSI code page.
#include "analyser_command.h"
#include "analyser_run.h"
#include "arguments.h"
#include "destination_path.h"
#include "monitor_link.h"
#include "unreadable_source.h"

#include <windows.h>

// Arguments are taken as the converter wrote them, never expanded as
// wildcards.
int _dowildcard = 0;

int wmain(int argumentCount, wchar_t** arguments)
{
    if (argumentCount < RUNNER_MIN_ARGUMENT_COUNT || argumentCount > RUNNER_MAX_ARGUMENT_COUNT)
        return EXIT_FAILED;
    RunnerArguments parsed;
    if (!ParseArguments(argumentCount, arguments, &parsed))
        return EXIT_FAILED;
    if (!MakeDestinationFull(parsed.destinationPath, LINK_TEXT_CAPACITY))
        return EXIT_FAILED;
    AnalyserCommand command;
    if (!PrepareAnalyserCommand(parsed, &command))
        return EXIT_FAILED;

    if (!AttachMonitor())
        return EXIT_FAILED;
    if (!command.sourceReadable)
        return ReportUnreadableSource(parsed.sourcePath, parsed.destinationPath);
    return RunAnalyser(command, parsed.destinationPath);
}
