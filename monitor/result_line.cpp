// See result_line.h.
#include "result_line.h"

namespace {

// Appends as much of `text` as fits, keeping room for the terminator.
void AppendCut(const wchar_t* text, wchar_t* buffer, std::size_t capacity, std::size_t* length)
{
    // With a capacity of 6, "12" and " | " fill five units, and the pieces after them add nothing.
    for (; *text != L'\0' && *length + 1 < capacity; ++text)
        buffer[(*length)++] = *text;
}

} // namespace

std::size_t FormatResultLine(const wchar_t* number, const wchar_t* name, const wchar_t* type, wchar_t* buffer,
                             std::size_t capacity)
{
    // Without room even for the terminator, the buffer is left untouched.
    if (capacity == 0)
        return 0;
    std::size_t length = 0;
    AppendCut(number, buffer, capacity, &length);
    AppendCut(L" | ", buffer, capacity, &length);
    AppendCut(name, buffer, capacity, &length);
    AppendCut(L" | ", buffer, capacity, &length);
    AppendCut(type, buffer, capacity, &length);
    AppendCut(L"\r\n", buffer, capacity, &length);
    // AppendCut keeps length below capacity, so the terminator has its place even after a cut.
    buffer[length] = L'\0';
    return length;
}
