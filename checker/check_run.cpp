// See check_run.h. Workers take the next file from a shared counter; the main
// thread only waits and redraws the progress line.
#include "check_run.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// Runs the checks on a pool of threads and gathers the results. CheckFiles sizes the result list,
// starts the workers and joins them before returning; each worker claims an index, checks that
// file and stores the result in the slot of the same index. The slots need no lock because no two
// workers share one, while the count of finished files is guarded by the mutex and announced
// through the condition variable. This interval is the longest wait between two redraws, so the
// time left moves on even while no file finishes.
const std::chrono::milliseconds PROGRESS_INTERVAL(250);

struct Shared
{
    const std::vector<WalkedFile>* files;
    const RunSettings* settings;
    std::vector<FileCheck>* checks;
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable changed;
    std::size_t done = 0;
};

FileCheck CheckOne(const WalkedFile& file, std::size_t index, const RunSettings& settings)
{
    FileCheck check;
    check.path = file.path;
    // A file that the walk already found faulty is not opened; its problem becomes the reason.
    if (!file.problem.empty())
    {
        check.reason = file.problem;
        return check;
    }
    CheckSettings checkSettings;
    checkSettings.pictureFolder = settings.pictureFolder;
    char stem[32];
    // The stem comes from the place in the list, counted from 1, so index 41 gives "00042" and
    // files of the same name in different folders cannot overwrite each other's pictures.
    std::snprintf(stem, sizeof stem, "%05zu", index + 1);
    checkSettings.pictureStem = stem;
    // One file's failure is its own row; the run goes on.
    try
    {
        return CheckFile(file.path, checkSettings);
    }
    catch (const std::exception& error)
    {
        check.reason = std::string("check failed: ") + error.what();
    }
    return check;
}

void Work(Shared* shared)
{
    for (;;)
    {
        // The atomic increment gives each index to one worker only. At the end every worker draws
        // one index past the list and stops.
        std::size_t index = shared->next++;
        if (index >= shared->files->size())
            return;
        (*shared->checks)[index] = CheckOne((*shared->files)[index], index, *shared->settings);
        std::lock_guard<std::mutex> hold(shared->lock);
        ++shared->done;
        shared->changed.notify_one();
    }
}

void ShowProgress(Shared* shared, std::chrono::steady_clock::time_point start)
{
    std::size_t total = shared->files->size();
    std::unique_lock<std::mutex> hold(shared->lock);
    // The count is tested under the lock, so a last file finished before the wait began is not
    // missed. The wait releases the lock, which lets workers count meanwhile.
    while (shared->done < total)
    {
        shared->changed.wait_for(hold, PROGRESS_INTERVAL);
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string line = FormatProgress(shared->done, total, elapsed);
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        std::fflush(stderr);
    }
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

} // namespace

std::string FormatProgress(std::size_t done, std::size_t total, double elapsedSeconds)
{
    char line[160];
    // Without a finished file or elapsed time there is no rate to divide by.
    if (done == 0 || elapsedSeconds <= 0)
    {
        std::snprintf(line, sizeof line, "%5zu/%zu files", done, total);
        return line;
    }
    double rate = static_cast<double>(done) / elapsedSeconds;
    // With 10 of 200 files done in 4 s the rate is 2.5, the other 190 take 76 s, and the line ends
    // in "1:16 left".
    long left = static_cast<long>(static_cast<double>(total - done) / rate + 0.5);
    std::snprintf(line, sizeof line, "%5zu/%zu files, %.1f files/s, %ld:%02ld left", done, total, rate, left / 60,
                  left % 60);
    return line;
}

std::vector<FileCheck> CheckFiles(const std::vector<WalkedFile>& files, const RunSettings& settings)
{
    std::vector<FileCheck> checks(files.size());
    Shared shared;
    shared.files = &files;
    shared.settings = &settings;
    shared.checks = &checks;
    int workers = settings.workers;
    // Threads beyond the number of files would find nothing to do: 8 workers for 3 files become 3.
    if (static_cast<std::size_t>(workers) > files.size())
        workers = static_cast<int>(files.size());
    std::vector<std::thread> pool;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < workers; ++i)
        pool.emplace_back(Work, &shared);
    if (settings.showProgress)
        ShowProgress(&shared, start);
    // The threads use `shared` and `checks` on this stack frame, so all must have ended before it
    // is left.
    for (std::thread& worker : pool)
        worker.join();
    return checks;
}
