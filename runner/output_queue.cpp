// See output_queue.h.
//
// The lock is only ever held through ExclusiveLock, so that no path, an
// allocation that fails included, can leave it held.
#include "output_queue.h"

#include "analyser_watchdog.h"

#include <new>

namespace {

class ExclusiveLock
{
public:
    explicit ExclusiveLock(SRWLOCK* lock) : lock_(lock) { AcquireSRWLockExclusive(lock_); }
    ~ExclusiveLock() { ReleaseSRWLockExclusive(lock_); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    SRWLOCK* lock_;
};

// Holds what fits under the bound and counts the rest as dropped. Once
// anything has been dropped, everything after it is dropped too, so that the
// relayed output is an unbroken beginning of the analyser's.
void HoldOrDrop(OutputQueue* queue, const char* bytes, DWORD count)
{
    std::size_t kept = 0;
    if (queue->dropped == 0)
    {
        std::size_t room = OUTPUT_HELD_MAX - queue->held.size();
        kept = count < room ? count : room;
        try
        {
            queue->held.append(bytes, kept);
        }
        catch (const std::bad_alloc&)
        {
            kept = 0;
        }
    }
    queue->dropped += count - kept;
}

void PushChunk(OutputQueue* queue, const char* bytes, DWORD count)
{
    {
        ExclusiveLock locked(&queue->lock);
        HoldOrDrop(queue, bytes, count);
    }
    WakeAllConditionVariable(&queue->changed);
}

void EndQueue(OutputQueue* queue)
{
    {
        ExclusiveLock locked(&queue->lock);
        queue->ended = true;
    }
    WakeAllConditionVariable(&queue->changed);
}

DWORD WINAPI ReadOutputPipe(void* parameter)
{
    OutputQueue* queue = static_cast<OutputQueue*>(parameter);
    char buffer[PIPE_READ_SIZE];
    DWORD count = 0;
    while (ReadFile(queue->pipe, buffer, sizeof buffer, &count, nullptr))
    {
        if (count == 0)
            continue;
        NoteAnalyserOutput();
        PushChunk(queue, buffer, count);
    }
    EndQueue(queue);
    return 0;
}

} // namespace

bool StartOutputQueue(OutputQueue* queue, HANDLE pipe)
{
    queue->pipe = pipe;
    queue->dropped = 0;
    queue->ended = false;
    InitializeSRWLock(&queue->lock);
    InitializeConditionVariable(&queue->changed);
    queue->thread = CreateThread(nullptr, 0, ReadOutputPipe, queue, 0, nullptr);
    return queue->thread != nullptr;
}

bool TakeOutputChunk(OutputQueue* queue, std::string* chunk)
{
    chunk->clear();
    ExclusiveLock locked(&queue->lock);
    while (queue->held.empty() && !queue->ended)
        SleepConditionVariableSRW(&queue->changed, &queue->lock, INFINITE, 0);
    // Swapping hands the whole of what is held over without copying and
    // without allocating.
    chunk->swap(queue->held);
    return !chunk->empty();
}

bool PollOutputChunk(OutputQueue* queue, std::string* chunk, bool* ended)
{
    chunk->clear();
    ExclusiveLock locked(&queue->lock);
    chunk->swap(queue->held);
    *ended = chunk->empty() && queue->ended;
    return !chunk->empty();
}

unsigned long long FinishOutputQueue(OutputQueue* queue)
{
    WaitForSingleObject(queue->thread, INFINITE);
    CloseHandle(queue->thread);
    queue->thread = nullptr;
    return queue->dropped;
}
