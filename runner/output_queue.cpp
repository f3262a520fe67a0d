// See output_queue.h.
#include "output_queue.h"

#include <new>

namespace {

void PushChunk(OutputQueue* queue, const char* bytes, DWORD count, bool end)
{
    AcquireSRWLockExclusive(&queue->lock);
    if (count > 0)
        queue->chunks.emplace_back(bytes, count);
    queue->ended = queue->ended || end;
    ReleaseSRWLockExclusive(&queue->lock);
    WakeAllConditionVariable(&queue->changed);
}

DWORD WINAPI ReadOutputPipe(void* parameter)
{
    OutputQueue* queue = static_cast<OutputQueue*>(parameter);
    char buffer[PIPE_READ_SIZE];
    DWORD count = 0;
    try
    {
        while (ReadFile(queue->pipe, buffer, sizeof buffer, &count, nullptr))
            PushChunk(queue, buffer, count, false);
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory: end the stream here rather than let the exception
        // cross the thread's entry.
    }
    PushChunk(queue, nullptr, 0, true);
    return 0;
}

} // namespace

bool StartOutputQueue(OutputQueue* queue, HANDLE pipe)
{
    queue->pipe = pipe;
    queue->ended = false;
    InitializeSRWLock(&queue->lock);
    InitializeConditionVariable(&queue->changed);
    queue->thread = CreateThread(nullptr, 0, ReadOutputPipe, queue, 0, nullptr);
    return queue->thread != nullptr;
}

bool TakeOutputChunk(OutputQueue* queue, std::string* chunk)
{
    AcquireSRWLockExclusive(&queue->lock);
    while (queue->chunks.empty() && !queue->ended)
        SleepConditionVariableSRW(&queue->changed, &queue->lock, INFINITE, 0);
    bool taken = !queue->chunks.empty();
    if (taken)
    {
        chunk->swap(queue->chunks.front());
        queue->chunks.pop_front();
    }
    ReleaseSRWLockExclusive(&queue->lock);
    return taken;
}

bool PollOutputChunk(OutputQueue* queue, std::string* chunk, bool* ended)
{
    AcquireSRWLockExclusive(&queue->lock);
    bool taken = !queue->chunks.empty();
    if (taken)
    {
        chunk->swap(queue->chunks.front());
        queue->chunks.pop_front();
    }
    *ended = !taken && queue->ended;
    ReleaseSRWLockExclusive(&queue->lock);
    return taken;
}

void FinishOutputQueue(OutputQueue* queue)
{
    WaitForSingleObject(queue->thread, INFINITE);
    CloseHandle(queue->thread);
    queue->thread = nullptr;
}
