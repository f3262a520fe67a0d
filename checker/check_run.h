// Checking a list of files on a fixed pool of workers: each file is one
// worker's work from start to end, results land in the list's own order
// whatever the scheduling. While they work, a progress line on standard error
// (files done of total, rate, time left) when that is a terminal.
#pragma once

#include "file_check.h"
#include "library_walk.h"

#include <string>
#include <vector>

struct RunSettings
{
    int workers = 1;
    std::string pictureFolder; // empty: no spectrograms
    bool showProgress = false;
};

std::vector<FileCheck> CheckFiles(const std::vector<WalkedFile>& files, const RunSettings& settings);

// "  37/100 files, 2.1 files/s, 0:30 left" (no line end).
std::string FormatProgress(std::size_t done, std::size_t total, double elapsedSeconds);
