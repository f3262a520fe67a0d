// TrellvaneA for the command line of Linux and other POSIX systems, for batch
// use and the accuracy benchmark:  TrellvaneA [-v] [-m...] TRACK.wav
#include "analyser_run.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {

bool ReadWholeFile(const char* path, std::vector<unsigned char>* bytes)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    unsigned char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    std::vector<std::string> words(arguments, arguments + argumentCount);
    int track = FindTrackArgument(words);
    if (track < 0)
    {
        std::fputs(ANALYSER_USAGE, stderr);
        return 2;
    }
    std::vector<unsigned char> bytes;
    bool opened;
    try
    {
        opened = ReadWholeFile(arguments[track], &bytes);
    }
    catch (const std::bad_alloc&)
    {
        opened = false;
        bytes.clear();
    }
    return RunAnalysis(words[static_cast<std::size_t>(track)], opened, bytes);
}
