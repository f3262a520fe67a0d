// The report lines a run holds until it relays its whole block to the
// monitor. Window-free, so it is tested natively as well.
//
// What is held is bounded in memory, not only in text: the lines sit one
// after another, each with its terminator, in blocks of HELD_BLOCK_SIZE bytes
// taken from the heap as they fill, and it is the blocks that count against
// the budget. An empty line thus costs one byte, never the tens of bytes of a
// string object of its own. A line that does not fit the budget is dropped,
// and so is every line after it, so that what is relayed is an unbroken
// beginning of the analyser's output; the dropped lines are only counted.
#pragma once

#include <cstddef>

enum : std::size_t
{
    HELD_BLOCK_SIZE = 8 * 1024,
    // Blocks a store can ever have: its list of them is made this long at
    // once, so that the list never grows behind the budget's back.
    HELD_BLOCKS_MAX = 512,
};

struct HeldLines
{
    char* blocks[HELD_BLOCKS_MAX];
    std::size_t blockUsed[HELD_BLOCKS_MAX]; // bytes of lines in each block
    std::size_t blockCount;
    std::size_t budget;        // bytes of blocks this store may take
    std::size_t lineCount;
    bool dropping;
    unsigned long long droppedLines;
};

// An empty store that may take `budget` bytes; a budget beyond
// HELD_BLOCKS_MAX blocks is cut to that.
void StartHeldLines(HeldLines* held, std::size_t budget);

// Holds a copy of the zero-terminated line, of fewer than HELD_BLOCK_SIZE
// bytes. False when it was dropped: past the budget, after an earlier drop,
// or when the heap had no block to give.
bool HoldLine(HeldLines* held, const char* line);

// Bytes of heap the store takes now.
std::size_t HeldLinesMemory(const HeldLines* held);

typedef void (*HeldLineVisitor)(const char* line, void* context);

// Hands every held line to `visit`, in the order held.
void VisitHeldLines(const HeldLines* held, HeldLineVisitor visit, void* context);

// Frees the blocks; the store is empty again, its budget and drop count
// kept.
void ReleaseHeldLines(HeldLines* held);
