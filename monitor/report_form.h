// Recognises the form of a report file the runner writes: nothing, or lines
// of ten blanks, text and CR LF. The monitor deletes only files of this form,
// so that a path read from some other program's dialog never costs a user
// a file. Window-free, tested natively as well.
#pragma once

#include <cstddef>

struct ReportFormCheck
{
    std::size_t column; // bytes of the current line seen so far
    bool afterCarriageReturn;
    bool matches;
};

void StartReportFormCheck(ReportFormCheck* check);
void FeedReportFormCheck(ReportFormCheck* check, const char* bytes, std::size_t count);
// True when everything fed has the report file's form.
bool FinishReportFormCheck(const ReportFormCheck* check);

// True for a path that names one file whatever the current folder and drive:
// "X:\..." (or "X:/..."), a share "\\server\..." or a long or device form.
// The monitor deletes only such paths: it cannot know the folder a relative
// path was meant in.
bool IsFullPath(const wchar_t* path);
