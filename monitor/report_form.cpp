// See report_form.h.
#include "report_form.h"

#include "link/report_line.h"

namespace {

// Checks a byte stream against the report form one byte at a time, so a file can be fed in pieces
// of any size. Start must come first, then Feed for each piece, then Finish; the column and the
// pending carriage return carry over between pieces.
const std::size_t INDENT_WIDTH = LINK_REPORT_INDENT;
const char LINE_END_FIRST = LINK_REPORT_LINE_END[0];
const char LINE_END_SECOND = LINK_REPORT_LINE_END[1];

bool AcceptByte(ReportFormCheck* check, char byte)
{
    if (check->afterCarriageReturn)
    {
        check->afterCarriageReturn = false;
        check->column = 0;
        return byte == LINE_END_SECOND;
    }
    if (byte == LINE_END_FIRST)
    {
        check->afterCarriageReturn = true;
        // With an indent of ten, a line end at column 10 passes as a line without text, and one at
        // column 9 fails.
        return check->column >= INDENT_WIDTH;
    }
    if (byte == LINE_END_SECOND || byte == '\0')
        return false;
    if (check->column < INDENT_WIDTH && byte != LINK_REPORT_INDENT_CHAR)
        return false;
    ++check->column;
    return true;
}

} // namespace

void StartReportFormCheck(ReportFormCheck* check)
{
    check->column = 0;
    check->afterCarriageReturn = false;
    check->matches = true;
}

void FeedReportFormCheck(ReportFormCheck* check, const char* bytes, std::size_t count)
{
    // The first mismatch ends the loop for good, as later calls find matches already false.
    for (std::size_t i = 0; i < count && check->matches; ++i)
        check->matches = AcceptByte(check, bytes[i]);
}

bool FinishReportFormCheck(const ReportFormCheck* check)
{
    // Column 0 with no line end pending means the last line was finished, or nothing was fed.
    return check->matches && check->column == 0 && !check->afterCarriageReturn;
}

bool IsFullPath(const wchar_t* path)
{
    auto isSeparator = [](wchar_t unit) { return unit == L'\\' || unit == L'/'; };
    bool isLetter = (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
    // Each unit is looked at only after the one before it matched, so a short path is not read
    // past its terminator.
    if (isLetter && path[1] == L':' && isSeparator(path[2]))
        return true;
    return isSeparator(path[0]) && isSeparator(path[1]);
}
