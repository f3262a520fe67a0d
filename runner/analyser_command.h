// How the analyser is started for this track: the outside analyser by its
// bare name with a command line in the ANSI code page, or (-a) our own
// analyser from the runner's folder with the command line in UTF-16.
#pragma once

#include "arguments.h"

struct AnalyserCommand
{
    bool ownAnalyser;
    // False when the outside analyser cannot be given any form of the source
    // path that it can read; it is not started then.
    bool sourceReadable;
    char ansiCommandLine[LINK_TEXT_CAPACITY];
    // Our own analyser: its full path (empty when it could not be made) and
    // its command line.
    wchar_t applicationPath[LINK_TEXT_CAPACITY];
    wchar_t wideCommandLine[LINK_TEXT_CAPACITY];
};

// False when the command line would pass 999 characters (bytes in the ANSI
// code page for the outside analyser), or when an option handed on to the
// outside analyser has no form in the ANSI code page.
bool PrepareAnalyserCommand(const RunnerArguments& arguments, AnalyserCommand* command);
