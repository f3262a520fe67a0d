// Splits the bytes of one analyser pipe into lines.
//
// LF ends a line; CR ends a line and the byte after it is dropped, also when
// it comes in the next read, so CR LF is one line end. Bytes after the last
// line end are dropped when the pipe ends. A line that reaches `maxLength`
// bytes is handed on when a further byte of it arrives, and that byte starts
// the next line: nothing is ever written past the buffer and no byte of a
// long line is lost.
// Window-free, so it is tested natively as well.
#pragma once

#include "../link/link.h"

#include <cstddef>

// Longest lines handled whole: a standard-output line gets ten blanks in
// front and CR LF behind it in the same buffer.
enum : std::size_t
{
    STDERR_LINE_MAX = LINK_TEXT_CAPACITY - 1,
    STDOUT_LINE_MAX = LINK_TEXT_CAPACITY - 13,
};

// Called at each line end with the zero-terminated line. The line sits in a
// buffer of LINK_TEXT_CAPACITY bytes that the handler may change in place.
typedef void (*LineHandler)(char* line, void* context);

struct LineSplitter
{
    char line[LINK_TEXT_CAPACITY];
    std::size_t length;
    std::size_t maxLength;
    bool skipNext;
    LineHandler handler;
    void* context;
};

void StartLineSplitter(LineSplitter* splitter, std::size_t maxLength, LineHandler handler, void* context);
void FeedLineSplitter(LineSplitter* splitter, const char* bytes, std::size_t count);
