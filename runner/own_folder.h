// The folder the runner's own exe lies in: where the monitor and our own
// analyser are looked for first.
#pragma once

#include <windows.h>

// Fills `folder` with the runner's folder, ending in a backslash; false (and
// an empty text) when it does not fit in `capacity` units.
bool GetRunnerFolder(wchar_t* folder, DWORD capacity);
