// Reads the analyser's standard output on a thread of its own, so that the
// run can look at standard error, the link and the analyser meanwhile, and
// hands it on in pieces as the run asks for them. Without it, an analyser
// that fills its output pipe before it closes standard error would block
// for ever.
//
// What waits in the queue is bounded by a buffer of fixed size inside it:
// when the run has not yet taken what was read, the reading thread waits for
// room, and the analyser waits in its write. The run takes what is there
// every few tens of milliseconds, so the analyser is never held up for long;
// what the run keeps of it is bounded in held_lines.h.
#pragma once

#include <windows.h>

#include <cstddef>

// Pipes are read in pieces of at most this many bytes.
enum : DWORD
{
    PIPE_READ_SIZE = 80,
};

enum : std::size_t
{
    OUTPUT_QUEUE_SIZE = 16 * 1024,
};

struct OutputQueue
{
    HANDLE pipe;
    HANDLE thread;
    HANDLE arrived; // set when bytes arrive and when the pipe ends
    SRWLOCK lock;
    CONDITION_VARIABLE changed;
    char ring[OUTPUT_QUEUE_SIZE]; // read and not yet taken, from `first` on
    std::size_t first;
    std::size_t count;
    bool ended;
};

// Starts reading `pipe` into the queue. False when no thread could be
// started; the caller then reads the pipe itself. `arrived` may be null.
bool StartOutputQueue(OutputQueue* queue, HANDLE pipe, HANDLE arrived);

// Takes up to `capacity` bytes of what was read, in order, into `buffer`;
// with `wait`, waits until there is something or the pipe has ended. Returns
// the number of bytes taken; `ended` is set once the pipe has ended and
// everything has been taken.
std::size_t TakeOutput(OutputQueue* queue, char* buffer, std::size_t capacity, bool wait, bool* ended);

// Waits for the reading thread to end, once the queue has said it ended.
void FinishOutputQueue(OutputQueue* queue);
