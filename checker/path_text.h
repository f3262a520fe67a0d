// A path as text for the outputs. File names on Linux are bytes: one that is
// not valid UTF-8, or holds control characters, is shown with those bytes
// escaped as \xNN (and its backslashes doubled, so the escaping can be
// undone), never dropped or replaced.
#pragma once

#include <string>

bool IsValidUtf8(const std::string& text);
// `escaped` tells whether anything had to be escaped.
std::string ShownPath(const std::string& path, bool* escaped);
