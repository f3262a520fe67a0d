// See output_queue.h.
//
// The lock is only ever held through ExclusiveLock, so that no path can
// leave it held.
#include "output_queue.h"

#include "analyser_watchdog.h"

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

void SignalArrival(OutputQueue* queue)
{
    if (queue->arrived != nullptr)
        SetEvent(queue->arrived);
}

// Puts the bytes into the ring, waiting for room as often as it must.
void PushBytes(OutputQueue* queue, const char* bytes, std::size_t count)
{
    while (count > 0)
    {
        std::size_t put = 0;
        bool wasEmpty = false;
        {
            ExclusiveLock locked(&queue->lock);
            while (queue->count == OUTPUT_QUEUE_SIZE)
                SleepConditionVariableSRW(&queue->changed, &queue->lock, INFINITE, 0);
            wasEmpty = queue->count == 0;
            std::size_t room = OUTPUT_QUEUE_SIZE - queue->count;
            put = count < room ? count : room;
            for (std::size_t i = 0; i < put; ++i)
                queue->ring[(queue->first + queue->count + i) % OUTPUT_QUEUE_SIZE] = bytes[i];
            queue->count += put;
        }
        WakeAllConditionVariable(&queue->changed);
        // The run takes everything there is once woken: only the first bytes
        // into an empty queue need to wake it.
        if (wasEmpty)
            SignalArrival(queue);
        bytes += put;
        count -= put;
    }
}

void EndQueue(OutputQueue* queue)
{
    {
        ExclusiveLock locked(&queue->lock);
        queue->ended = true;
    }
    WakeAllConditionVariable(&queue->changed);
    SignalArrival(queue);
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
        PushBytes(queue, buffer, count);
    }
    EndQueue(queue);
    return 0;
}

} // namespace

bool StartOutputQueue(OutputQueue* queue, HANDLE pipe, HANDLE arrived)
{
    queue->pipe = pipe;
    queue->arrived = arrived;
    queue->first = 0;
    queue->count = 0;
    queue->ended = false;
    InitializeSRWLock(&queue->lock);
    InitializeConditionVariable(&queue->changed);
    queue->thread = CreateThread(nullptr, 0, ReadOutputPipe, queue, 0, nullptr);
    return queue->thread != nullptr;
}

std::size_t TakeOutput(OutputQueue* queue, char* buffer, std::size_t capacity, bool wait, bool* ended)
{
    std::size_t taken = 0;
    {
        ExclusiveLock locked(&queue->lock);
        while (wait && queue->count == 0 && !queue->ended)
            SleepConditionVariableSRW(&queue->changed, &queue->lock, INFINITE, 0);
        taken = queue->count < capacity ? queue->count : capacity;
        for (std::size_t i = 0; i < taken; ++i)
            buffer[i] = queue->ring[(queue->first + i) % OUTPUT_QUEUE_SIZE];
        queue->first = (queue->first + taken) % OUTPUT_QUEUE_SIZE;
        queue->count -= taken;
        *ended = queue->count == 0 && queue->ended;
    }
    if (taken > 0)
        WakeAllConditionVariable(&queue->changed);
    return taken;
}

void FinishOutputQueue(OutputQueue* queue)
{
    WaitForSingleObject(queue->thread, INFINITE);
    CloseHandle(queue->thread);
    queue->thread = nullptr;
}
