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
