// TrellvaneA for the command line of Linux and other POSIX systems, for batch
// use and the accuracy benchmark:  TrellvaneA [-v] [-m...] TRACK.wav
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
    std::FILE* file = std::fopen(arguments[track], "rb");
    int status = RunAnalysis(words[static_cast<std::size_t>(track)], file);
    if (file != nullptr)
        std::fclose(file);
    return status;
}
