// The destination path as the run uses it: a relative destination is made
// full against the current folder once, at the start, so that the report
// file lands where the converter meant and the monitor, whose current folder
// is another, registers (and later deletes) that same file.
#pragma once

#include <cstddef>

// Makes `path` (`capacity` units) full when it is relative; a full path is
// left exactly as given. False when the full form does not fit.
bool MakeDestinationFull(wchar_t* path, std::size_t capacity);
