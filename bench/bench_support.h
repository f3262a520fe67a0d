// What the benchmarks share: finding the programs beside them, running them,
// and timing.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

std::string BesideThisProgram(const char* name);
double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to);
double Median(std::vector<double> values);

std::string Quoted(const std::string& text);

// Runs a command line in `folder` to its end, with standard output into the
// file `outputPath` if given, else, like standard error, to nowhere.
bool Run(const std::string& folder, std::string commandLine, const std::string& outputPath);

std::string ReadWholeFile(const std::string& path);
