// Finding the files to check: each PATH is a file, checked whatever its name,
// or a folder, walked recursively for files with an audio file's extension
// (cover pictures, cue sheets and logs beside the music are passed over).
// Links are followed; a folder reached again through a link is not walked a
// second time, so link loops end.
#pragma once

#include <string>
#include <vector>

struct WalkedFile
{
    std::string path;
    std::string problem; // set when the path cannot be checked at all (missing, not a file)
};

// Sorted by path (bytewise), each path once.
std::vector<WalkedFile> FindLibraryFiles(const std::vector<std::string>& paths);

// Whether a file name ends in an extension audio files use (any case).
bool HasAudioExtension(const std::string& name);
