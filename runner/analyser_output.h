// What the runner understands of the analyser's output: progress lines on
// standard error, verdict lines on standard output, and the number formed by
// a line's digits. Window-free, so it is tested natively as well.
#pragma once

#include <cstddef>

#define PROGRESS_TRIGGER "analysis"
#define VERDICT_PHRASE_CDDA "This track looks like CDDA with probability"
#define VERDICT_PHRASE_MPEG "This track looks like MPEG with probability"
#define VERDICT_PHRASE_UNQUALIFIED "Could not qualify the source of this track"

// At most this many digits are taken from a line; later ones are ignored, so
// the number always fits a signed 32-bit integer.
enum : std::size_t
{
    DIGITS_MAX = 9,
};

// The number formed by the decimal digits of the line, in order; 0 if none.
long ExtractDigits(const char* line);

bool IsProgressLine(const char* line);

// The verdict kind of a line (VERDICT_CDDA, VERDICT_MPEG or
// VERDICT_UNQUALIFIED), or 0 when it holds no verdict phrase. A line holding
// several phrases counts as the last of them in that order.
int FindVerdictKind(const char* line);

// The probability a verdict line of the given kind carries.
long VerdictProbability(int kind, const char* line);

// Puts ten blanks in front of a line of at most STDOUT_LINE_MAX + 2 bytes,
// in place, in a buffer of LINK_TEXT_CAPACITY bytes.
void IndentLine(char* line);

// Appends CR LF to an indented line, in place.
void AppendLineEnd(char* line);
