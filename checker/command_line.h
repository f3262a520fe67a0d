// The checker's command line:  TrellvaneA [options] PATH...
// and how a call keeps the single-track contract of the runner's analyser
// (TrellvaneA [-v] [-m...] TRACK.wav: progress on standard error, the report
// on standard output), which the Windows build and the accuracy benchmark use.
#pragma once

#include "result_output.h"

#include <string>
#include <vector>

// Exit codes, for scripts to branch on.
const int CHECKER_EXIT_GENUINE = 0;    // no file judged lossy, every file read
const int CHECKER_EXIT_LOSSY = 1;      // some file lossy (judged so, or coded so)
const int CHECKER_EXIT_USAGE = 2;      // bad command line; nothing was checked
const int CHECKER_EXIT_UNREADABLE = 3; // some file could not be read (wins over 1)

struct CheckerOptions
{
    std::vector<std::string> paths;
    int jobs = 1;
    OutputFormat format = OUTPUT_TABLE;
    bool onlySuspect = false;
    std::string reportFolder;
};

// True for the single-track form: the outside analyser's options (-v, -m...)
// are given, or the only word is a file name ending in ".wav" (any case) that
// is not a folder.
bool IsSingleTrackCall(const std::vector<std::string>& words);

// -1 when the check should go on; otherwise the exit code (0 after --help or
// --version, CHECKER_EXIT_USAGE after a bad command line, with the message on
// standard error).
int ParseCheckerCommandLine(int argumentCount, const char* const* arguments, CheckerOptions* options);
