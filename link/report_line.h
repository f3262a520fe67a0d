// The form of one line of a report file: the runner writes each analyser
// line in it, and the monitor deletes at exit only files made of such lines.
// Kept here, once, so that the two can never disagree on what a report is.
// Names and numbers only, like link.h.
#pragma once

// A report line is this many blanks, the analyser's line (no CR, LF or NUL
// in it), then CR LF. A report file is nothing but such lines.
enum : unsigned
{
    LINK_REPORT_INDENT = 10,
};

#define LINK_REPORT_INDENT_CHAR ' '
#define LINK_REPORT_LINE_END "\r\n"
