// What the benchmarks share: finding the programs beside them, and timing.
#pragma once

#include <windows.h>

#include <string>

std::string BesideThisProgram(const char* name);
double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to);
