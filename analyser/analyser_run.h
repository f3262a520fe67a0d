// What TrellvaneA does once it has its track: progress on standard error,
// which it then closes, and the report on standard output. Shared by the
// Windows and the native program; window-free.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The track's path is the last word that is not an option (options start
// with '-'; the outside analyser's -v and -m... are accepted and ignored).
// -1 when there is none.
template <typename Text> int FindTrackArgument(const std::vector<Text>& words)
{
    for (int i = static_cast<int>(words.size()) - 1; i >= 1; --i)
        if (!words[static_cast<std::size_t>(i)].empty() && words[static_cast<std::size_t>(i)][0] != '-')
            return i;
    return -1;
}

// Reads the track from `file` in blocks (never whole); null: the file could
// not be opened. `evidence`: the report is followed by the evidence line
// (FormatEvidence), for the accuracy benchmark. Returns the exit code.
int RunAnalysis(const std::string& shownPath, std::FILE* file, bool evidence = false);

const char* const ANALYSER_USAGE = "usage: TrellvaneA [-v] [-m...] TRACK.wav\n";
