// How the analyser is started for this track: the outside analyser, found
// beside the runner or on PATH, with a command line in the ANSI code page,
// or (-a) our own analyser from the runner's folder with the command line in
// UTF-16. Either is started by its full path.
#pragma once

#include "arguments.h"

// The outside analyser's file, as looked for.
#define ANALYSER_EXE_W L"auCDtect.exe"

struct AnalyserCommand
{
    bool ownAnalyser;
    // False when the outside analyser cannot be given any form of the source
    // path that it can read; it is not started then.
    bool sourceReadable;
    char ansiCommandLine[LINK_TEXT_CAPACITY];
    // The analyser's full path (empty when it was not found) and its command
    // line; for the outside analyser, the ANSI one widened.
    wchar_t applicationPath[LINK_TEXT_CAPACITY];
    wchar_t wideCommandLine[LINK_TEXT_CAPACITY];
};

// False when the command line would pass 999 characters (bytes in the ANSI
// code page for the outside analyser), or when an option handed on to the
// outside analyser has no form in the ANSI code page.
bool PrepareAnalyserCommand(const RunnerArguments& arguments, AnalyserCommand* command);
