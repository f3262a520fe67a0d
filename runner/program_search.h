// Where the runner looks for the programs it starts by name (the outside
// analyser and the monitor): in its own folder, then in each folder on PATH
// that is given as a full path; never in the current folder, which is the
// converter's and may hold anything, and never through a relative entry of
// PATH, which would name a folder below it.
#pragma once

#include <windows.h>

#include <cstddef>

// Fills `path` (`capacity` units) with the full path of the first file
// called `name` found there; false, with an empty text, when there is none.
bool FindProgram(const wchar_t* name, wchar_t* path, std::size_t capacity);
