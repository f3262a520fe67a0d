// The line rule shared by both analyser pipes. See line_splitter.h.
#include "line_splitter.h"

namespace {

void HandOnLine(LineSplitter* splitter)
{
    splitter->line[splitter->length] = '\0';
    // The handler gets the splitter's own buffer, which the next bytes overwrite, so it must copy
    // whatever it wants to keep.
    splitter->length = 0;
    splitter->handler(splitter->line, splitter->context);
}

} // namespace

void StartLineSplitter(LineSplitter* splitter, std::size_t maxLength, LineHandler handler, void* context)
{
    splitter->line[0] = '\0';
    splitter->length = 0;
    // One byte of the buffer is kept back for the terminator HandOnLine writes.
    splitter->maxLength = maxLength < LINK_TEXT_CAPACITY ? maxLength : LINK_TEXT_CAPACITY - 1;
    splitter->skipNext = false;
    splitter->handler = handler;
    splitter->context = context;
}

void FeedLineSplitter(LineSplitter* splitter, const char* bytes, std::size_t count)
{
    for (std::size_t index = 0; index < count; ++index)
    {
        char byte = bytes[index];
        if (splitter->skipNext)
        {
            splitter->skipNext = false;
            continue;
        }
        if (byte == '\n' || byte == '\r')
        {
            // Kept in the splitter and not in a local, so that it still holds when the next byte
            // arrives in a later call.
            splitter->skipNext = byte == '\r';
            HandOnLine(splitter);
            continue;
        }
        // With a maxLength of 4, "abcdef" and a line feed come out as "abcd" and "ef". A line of
        // exactly 4 is handed on once, as its line end is seen before this check.
        if (splitter->length == splitter->maxLength)
            HandOnLine(splitter);
        splitter->line[splitter->length++] = byte;
    }
}
