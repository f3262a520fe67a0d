// The report folder: index.html, one page that needs nothing from anywhere
// else (its style and its sorting script are inline), with a row per file and
// the file's spectrogram as a thumbnail that opens the full picture. The
// pictures themselves are written by the workers into PICTURE_FOLDER.
#pragma once

#include "file_check.h"

#include <string>
#include <vector>

const char* const PICTURE_FOLDER = "spectrograms";

std::string MakeReportPage(const std::vector<FileCheck>& checks);
// False, with the reason in `problem`, when index.html cannot be written.
bool WriteReportPage(const std::string& folder, const std::vector<FileCheck>& checks, std::string* problem);
