// The path both programs hand to the wide file calls for a report file: as
// given while its full form is short, else the long form of its full path,
// so that long destinations work on every Windows version without a system
// setting. The long form skips the system's tidying of the path ("/" for
// "\", "." and ".." steps), so it is made from the full path, which has had
// that tidying already.
#pragma once

#include "long_path.h"

#include <windows.h>

#include <cwchar>

// Fills `buffer` (`capacity` units) with the path to open. A path whose full
// form cannot be had, or does not fit, is used as given, so that the file
// call reports the failure as it would have.
inline void PathForFileCalls(const wchar_t* path, wchar_t* buffer, std::size_t capacity)
{
    if (capacity == 0)
        return;
    wchar_t full[LONG_PATH_CAPACITY];
    DWORD length = GetFullPathNameW(path, LONG_PATH_CAPACITY, full, nullptr);
    bool usable = length > 0 && length < LONG_PATH_CAPACITY;
    if (usable && length >= LONG_PATH_MIN_LENGTH && ToLongPathForm(full, buffer, capacity))
        return;
    std::wcsncpy(buffer, path, capacity - 1);
    buffer[capacity - 1] = L'\0';
}
