// Appending to zero-terminated text in a fixed buffer without passing its end.
// Window-free.
#pragma once

#include <cstddef>

// Appends text to a zero-terminated string held in a buffer of `capacity`
// characters. Returns false, leaving the buffer as it was, when it does not
// fit.
bool AppendBounded(char* buffer, std::size_t capacity, const char* text);
bool AppendBounded(wchar_t* buffer, std::size_t capacity, const wchar_t* text);
