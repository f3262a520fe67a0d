// Reads the analyser's standard output on a thread of its own while the run
// is still reading standard error, and holds what it read until the run asks
// for it. Without it, an analyser that fills its output pipe before it closes
// standard error would block for ever.
//
// What is held is bounded: once OUTPUT_HELD_MAX bytes wait to be taken, or
// memory runs out, the rest of the output is still read, so that the
// analyser never blocks, but dropped, and only counted.
#pragma once

#include <windows.h>

#include <string>

// Pipes are read in pieces of at most this many bytes.
enum : DWORD
{
    PIPE_READ_SIZE = 80,
};

enum : std::size_t
{
    // Far above any real report, which is a few kilobytes.
    OUTPUT_HELD_MAX = 4 * 1024 * 1024,
};

struct OutputQueue
{
    HANDLE pipe;
    HANDLE thread;
    SRWLOCK lock;
    CONDITION_VARIABLE changed;
    std::string held; // read and not yet taken, in order
    unsigned long long dropped;
    bool ended;
};

// Starts reading `pipe` into the queue. False when no thread could be
// started; the caller then reads the pipe itself.
bool StartOutputQueue(OutputQueue* queue, HANDLE pipe);

// Waits for what was read since the last call, in the order read. False once
// the pipe has ended and everything held has been taken.
bool TakeOutputChunk(OutputQueue* queue, std::string* chunk);

// Takes what was read since the last call if anything was, without waiting;
// false when nothing was. Sets `ended` once the pipe has ended and everything
// held has been taken.
bool PollOutputChunk(OutputQueue* queue, std::string* chunk, bool* ended);

// Waits for the reading thread to end; returns how many bytes of output were
// dropped.
unsigned long long FinishOutputQueue(OutputQueue* queue);
