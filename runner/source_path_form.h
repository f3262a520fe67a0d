// Which form of the source path the outside analyser gets. It is an 8-bit
// program: it reads its command line in the ANSI code page and opens the
// file through the 8-bit file calls, which take paths shorter than 260
// bytes. A character the code page lacks would reach it as "?" (or as a
// look-alike, which may be a quotation mark), so the runner never sends a
// path that lost anything in the conversion; it sends the file's short (8.3)
// form instead, or, when that will not do either, no path at all.
// Window-free, so it is tested natively as well.
#pragma once

#include <cstddef>

enum : std::size_t
{
    // The 8-bit file calls take paths of at most 259 bytes.
    ANSI_PATH_LIMIT = 260,
};

// A path converted to the ANSI code page without best fit.
struct AnsiPathConversion
{
    bool made;        // false: there was no such path, or the call failed
    bool lossless;    // every character had its own bytes in the code page
    std::size_t size; // bytes, without the terminator
};

enum SourcePathForm
{
    SOURCE_PATH_AS_GIVEN, // byte for byte the converter's path
    SOURCE_PATH_SHORT,    // the file's short form
    SOURCE_PATH_NONE,     // no form the analyser can read
};

// The path as given when it converts without loss and fits the 8-bit file
// calls; else the short form on the same terms; else none.
SourcePathForm ChooseSourcePathForm(const AnsiPathConversion& given, const AnsiPathConversion& shortForm);
