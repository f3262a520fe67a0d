// See bounded_text.h.
#include "bounded_text.h"

#include <cstring>
#include <cwchar>

bool AppendBounded(char* buffer, std::size_t capacity, const char* text)
{
    std::size_t used = std::strlen(buffer);
    std::size_t added = std::strlen(text);
    // The 1 is the terminator: with a capacity of 8, "abc" still fits after "wxyz" (4 + 3 + 1),
    // but a fourth character would not.
    if (used + added + 1 > capacity)
        return false;
    std::memcpy(buffer + used, text, added + 1);
    return true;
}

bool AppendBounded(wchar_t* buffer, std::size_t capacity, const wchar_t* text)
{
    std::size_t used = std::wcslen(buffer);
    std::size_t added = std::wcslen(text);
    if (used + added + 1 > capacity)
        return false;
    // The count is in wide characters, as wcslen gives it, and takes the terminator along.
    std::wmemcpy(buffer + used, text, added + 1);
    return true;
}
