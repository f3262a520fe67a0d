// One row of the results table as a line of text, in the form Save Result
// writes and the table's Copy puts on the clipboard. Window-free, tested
// natively as well.
#pragma once

#include <cstddef>

// "N | Track name | Type" and CR LF into `buffer`, cut to fit its
// `capacity` (terminator included); returns the length written.
std::size_t FormatResultLine(const wchar_t* number, const wchar_t* name, const wchar_t* type, wchar_t* buffer,
                             std::size_t capacity);
