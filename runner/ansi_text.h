// Converting UTF-16 text to the ANSI code page for the 8-bit analyser, never
// with a best-fit look-alike: a character the code page lacks is reported as
// lost, so that the caller can choose another way.
#pragma once

#include "source_path_form.h"

#include <cstddef>

// Fills `buffer` (`capacity` bytes) with the text in the ANSI code page.
// Not made when it does not fit or the conversion fails.
AnsiPathConversion ConvertToAnsi(const wchar_t* text, char* buffer, std::size_t capacity);

// The same, but a character the code page lacks becomes the code page's
// default character, for texts that are only shown.
void ConvertToAnsiReplacing(const wchar_t* text, char* buffer, std::size_t capacity);
