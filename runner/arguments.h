// The runner's command line: which options it takes, what it keeps of them,
// and how the analyser's command line is put together from that.
// Window-free, so it is tested natively as well.
//
// The runner reads its command line in UTF-16, so that track names in any
// script and paths of any length arrive exactly as the converter wrote them.
// Only the outside analyser, an 8-bit program, gets its command line in the
// ANSI code page; that conversion is made once the source path's form is
// chosen (source_path_form.h).
#pragma once

#include "../link/link.h"

#include <cstddef>

// The outside analyser's executable, as the start of its command line.
#define ANALYSER_COMMAND_PREFIX "auCDtect.exe "
// Our own analyser (option -a), started from the runner's folder.
#define OWN_ANALYSER_EXE_W L"TrellvaneA.exe"
#define OWN_ANALYSER_COMMAND_PREFIX_W OWN_ANALYSER_EXE_W L" "

// The runner takes one to six arguments after its own name.
enum : int
{
    RUNNER_MIN_ARGUMENT_COUNT = 2,
    RUNNER_MAX_ARGUMENT_COUNT = 7,
};

struct RunnerArguments
{
    // The options handed on to the analyser, in the order given, each
    // followed by a blank: those before the source path and those after it.
    wchar_t optionsBeforeSource[LINK_TEXT_CAPACITY];
    wchar_t optionsAfterSource[LINK_TEXT_CAPACITY];
    bool sourceGiven;
    wchar_t sourcePath[LINK_TEXT_CAPACITY];
    wchar_t destinationPath[LINK_TEXT_CAPACITY];
    // -a: our own analyser instead of the outside one.
    bool ownAnalyser;
};

// Fills `arguments` from the runner's argc/argv (argv[0] is the program).
// Succeeds when exactly two of -i and -o were met, one of them an -o, and
// everything fits its buffer. A source path holding a double quotation mark
// is refused: it would end the quoting and add words to the analyser's
// command line.
bool ParseArguments(int argumentCount, const wchar_t* const* arguments, RunnerArguments* parsed);

// The analyser's command line in `buffer`: the prefix, the options before the
// source, the source path between double quotation marks (left out when
// `source` is null), then the options after it. False when it would not fit
// `capacity` characters with its terminator.
bool JoinAnalyserCommandLine(const char* prefix, const char* before, const char* source, const char* after,
                             char* buffer, std::size_t capacity);
bool JoinAnalyserCommandLine(const wchar_t* prefix, const wchar_t* before, const wchar_t* source,
                             const wchar_t* after, wchar_t* buffer, std::size_t capacity);
