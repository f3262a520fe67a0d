// The runner's command line: which options it takes and how it turns them
// into the analyser's command line and the destination path.
// Window-free, so it is tested natively as well.
#pragma once

#include "../link/link.h"


// The analyser's executable, as the start of its command line.
#define ANALYSER_COMMAND_PREFIX "auCDtect.exe "

// The runner takes one to six arguments after its own name.
enum : int
{
    RUNNER_MIN_ARGUMENT_COUNT = 2,
    RUNNER_MAX_ARGUMENT_COUNT = 7,
};

struct RunnerArguments
{
    char analyserCommandLine[LINK_TEXT_CAPACITY];
    char destinationPath[LINK_TEXT_CAPACITY];
};

// Fills `arguments` from the runner's argc/argv (argv[0] is the program).
// Succeeds when exactly two of -i and -o were met, one of them an -o, and
// everything fits its buffer. A source path holding a double quotation mark
// is refused: it would end the quoting and add words to the analyser's
// command line.
bool ParseArguments(int argumentCount, const char* const* arguments, RunnerArguments* parsed);
