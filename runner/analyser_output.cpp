// Reading the analyser's progress and verdict lines. See analyser_output.h.
#include "analyser_output.h"

#include "../link/link.h"
#include "../link/report_line.h"
#include "bounded_text.h"

#include <cstdlib>
#include <cstring>

// Finds progress and verdict lines by the fixed phrases in them, reads the probability from their
// digits, and indents and ends lines for the report. VerdictProbability relies on the kind found
// by FindVerdictKind. IndentLine and AppendLineEnd change the line in place, so its buffer must
// hold LINK_TEXT_CAPACITY characters.
enum : std::size_t
{
    INDENT_WIDTH = LINK_REPORT_INDENT,
};

long ExtractDigits(const char* line)
{
    char digits[DIGITS_MAX + 1];
    std::size_t count = 0;
    // Digits are joined across whatever stands between them: "4 x 7" gives 47, and a line without
    // digits gives 0.
    for (const char* cursor = line; *cursor != '\0' && count < DIGITS_MAX; ++cursor)
    {
        if (*cursor >= '0' && *cursor <= '9')
            digits[count++] = *cursor;
    }
    digits[count] = '\0';
    return std::strtol(digits, nullptr, 10);
}

bool IsProgressLine(const char* line)
{
    return std::strstr(line, PROGRESS_TRIGGER) != nullptr;
}

int FindVerdictKind(const char* line)
{
    int kind = 0;
    // The tests do not exclude each other; when several phrases occur, the last one tested
    // decides.
    if (std::strstr(line, VERDICT_PHRASE_CDDA) != nullptr)
        kind = VERDICT_CDDA;
    if (std::strstr(line, VERDICT_PHRASE_MPEG) != nullptr)
        kind = VERDICT_MPEG;
    if (std::strstr(line, VERDICT_PHRASE_UNQUALIFIED) != nullptr)
        kind = VERDICT_UNQUALIFIED;
    return kind;
}

long VerdictProbability(int kind, const char* line)
{
    return kind == VERDICT_CDDA || kind == VERDICT_MPEG ? ExtractDigits(line) : 0;
}

void IndentLine(char* line)
{
    char work[LINK_TEXT_CAPACITY];
    std::memset(work, LINK_REPORT_INDENT_CHAR, INDENT_WIDTH);
    std::size_t length = std::strlen(line);
    // The text is cut so that indent, text and terminator together fit the capacity.
    if (length > LINK_TEXT_CAPACITY - INDENT_WIDTH - 1)
        length = LINK_TEXT_CAPACITY - INDENT_WIDTH - 1;
    std::memcpy(work + INDENT_WIDTH, line, length);
    work[INDENT_WIDTH + length] = '\0';
    // The extra one carries the terminator back with the text.
    std::memcpy(line, work, INDENT_WIDTH + length + 1);
}

void AppendLineEnd(char* line)
{
    AppendBounded(line, LINK_TEXT_CAPACITY, LINK_REPORT_LINE_END);
}
