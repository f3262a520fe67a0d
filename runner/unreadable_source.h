// A track whose source path the outside analyser could not read in any form.
#pragma once

// The run as the monitor knows it (track start, one report line of the
// runner's own that names the path, "could not qualify"), with that line in
// the report file, and no analyser started. Returns the runner's exit code:
// 0, or 10 when the report file could not be created.
int ReportUnreadableSource(const wchar_t* sourcePath, const wchar_t* destinationPath);
