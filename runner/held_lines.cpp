// See held_lines.h.
#include "held_lines.h"

#include <cstdlib>
#include <cstring>

namespace {

bool TakeNewBlock(HeldLines* held)
{
    // The budget is spent in whole blocks: 20000 bytes allow two blocks (16384), as a third would
    // bring the total to 24576.
    if (held->blockCount == HELD_BLOCKS_MAX || (held->blockCount + 1) * HELD_BLOCK_SIZE > held->budget)
        return false;
    char* block = static_cast<char*>(std::malloc(HELD_BLOCK_SIZE));
    if (block == nullptr)
        return false;
    held->blocks[held->blockCount] = block;
    held->blockUsed[held->blockCount] = 0;
    ++held->blockCount;
    return true;
}

} // namespace

// Nothing is freed here, so a store that still holds blocks must go through ReleaseHeldLines
// first. The block arrays stay unset, since only entries below blockCount are ever read.
void StartHeldLines(HeldLines* held, std::size_t budget)
{
    held->blockCount = 0;
    held->budget = budget;
    held->lineCount = 0;
    held->dropping = false;
    held->droppedLines = 0;
}

bool HoldLine(HeldLines* held, const char* line)
{
    std::size_t size = std::strlen(line) + 1;
    // A line never straddles two blocks: one that does not fit the rest of
    // the last block starts the next.
    bool fits = !held->dropping && size <= HELD_BLOCK_SIZE &&
                ((held->blockCount > 0 && held->blockUsed[held->blockCount - 1] + size <= HELD_BLOCK_SIZE) ||
                 TakeNewBlock(held));
    if (!fits)
    {
        // Stays set from the first failure on, so a later, shorter line cannot slip in after a
        // gap.
        held->dropping = true;
        ++held->droppedLines;
        return false;
    }
    // A line that fits implies at least one block, so this cannot wrap below zero.
    std::size_t last = held->blockCount - 1;
    std::memcpy(held->blocks[last] + held->blockUsed[last], line, size);
    held->blockUsed[last] += size;
    ++held->lineCount;
    return true;
}

std::size_t HeldLinesMemory(const HeldLines* held)
{
    return held->blockCount * HELD_BLOCK_SIZE;
}

void VisitHeldLines(const HeldLines* held, HeldLineVisitor visit, void* context)
{
    for (std::size_t b = 0; b < held->blockCount; ++b)
    {
        const char* block = held->blocks[b];
        // Each step passes one line and its terminator. Stopping at blockUsed keeps the unfilled
        // tail of a block from being read as lines.
        for (std::size_t at = 0; at < held->blockUsed[b]; at += std::strlen(block + at) + 1)
            visit(block + at, context);
    }
}

void ReleaseHeldLines(HeldLines* held)
{
    for (std::size_t b = 0; b < held->blockCount; ++b)
        std::free(held->blocks[b]);
    // dropping is left as it is: after an earlier drop, HoldLine goes on refusing until
    // StartHeldLines is called.
    held->blockCount = 0;
    held->lineCount = 0;
}
