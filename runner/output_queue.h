// Reads the analyser's standard output on a thread of its own while the run
// is still reading standard error, and holds what it read until the run asks
// for it. Without it, an analyser that fills its output pipe before it closes
// standard error would block for ever.
#pragma once

#include <windows.h>

#include <deque>
#include <string>

// Pipes are read in pieces of at most this many bytes.
enum : DWORD
{
    PIPE_READ_SIZE = 80,
};

struct OutputQueue
{
    HANDLE pipe;
    HANDLE thread;
    SRWLOCK lock;
    CONDITION_VARIABLE changed;
    std::deque<std::string> chunks;
    bool ended;
};

// Starts reading `pipe` into the queue. False when no thread could be
// started; the caller then reads the pipe itself.
bool StartOutputQueue(OutputQueue* queue, HANDLE pipe);

// Waits for the next chunk in the order read. False once the pipe has ended
// and every chunk has been taken.
bool TakeOutputChunk(OutputQueue* queue, std::string* chunk);

// Takes the next chunk if one is there, without waiting; false when there is
// none. Sets `ended` once the pipe has ended and every chunk has been taken.
bool PollOutputChunk(OutputQueue* queue, std::string* chunk, bool* ended);

// Waits for the reading thread to end.
void FinishOutputQueue(OutputQueue* queue);
