// See bounded_text.h.
#include "bounded_text.h"

#include <cstring>

bool AppendBounded(char* buffer, std::size_t capacity, const char* text)
{
    std::size_t used = std::strlen(buffer);
    std::size_t added = std::strlen(text);
    if (used + added + 1 > capacity)
        return false;
    std::memcpy(buffer + used, text, added + 1);
    return true;
}
