// TrellvaneA for the command line of Linux and other POSIX systems, for batch
// use and the accuracy benchmark:  TrellvaneA [-v] [-m...] [--evidence] TRACK.wav
// --evidence adds the raw evidence line after the report (native only: the
// Windows program's report stays the one the runner relays).
#include "analyser_run.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argumentCount, char** arguments)
{
    std::vector<std::string> words(arguments, arguments + argumentCount);
    int track = FindTrackArgument(words);
    if (track < 0)
    {
        std::fputs(ANALYSER_USAGE, stderr);
        return 2;
    }
    bool evidence = false;
    for (int i = 1; i < track; ++i)
        evidence = evidence || words[static_cast<std::size_t>(i)] == "--evidence";
    std::FILE* file = std::fopen(arguments[track], "rb");
    int status = RunAnalysis(words[static_cast<std::size_t>(track)], file, evidence);
    if (file != nullptr)
        std::fclose(file);
    return status;
}
