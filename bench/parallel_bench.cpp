// What running one runner per core gains, on two albums converted through
// the stand-in converter, the real runner and monitor, with one thread and
// with two, three times each in turn. Prints the median time of each and
// what two threads take against one:
// - 8 equal tracks whose analysis takes about a second of processor time
//   each (goal: at least 1.7 times as fast with two threads);
// - an album whose first track takes ten times as long as each of the 9
//   after it (goal: two threads take at most 0.6 of one thread's time): the
//   short tracks must not wait for the long one.
//
// The analyser is the scripted stand-in, computing for its time. Every
// conversion starts with a fresh monitor, started before the clock runs, and
// is checked afterwards through the monitor's own Save Result: one row per
// track, each named after its own track and carrying its own verdict.
#include "bench_support.h"
#include "window_driver.h"
#include "link/link.h"
#include "monitor/resource.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const int ROUNDS = 3;
const int THREAD_COUNTS[] = {1, 2};
const DWORD WINDOW_WAIT_MS = 15000;

struct BenchTrack
{
    std::string source;
    std::string destinationName;
    std::wstring row; // "name | type" as the saved result shows it
};

std::string MakeBenchFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "trellvane-parallel-bench";
    CreateDirectoryA(folder.c_str(), nullptr);
    CopyFileA(BesideThisProgram("TrellvaneP.exe").c_str(), (folder + "\\TrellvaneP.exe").c_str(), FALSE);
    CopyFileA(BesideThisProgram("TrellvaneG.exe").c_str(), (folder + "\\TrellvaneG.exe").c_str(), FALSE);
    CopyFileA(BesideThisProgram("ScriptedAnalyser.exe").c_str(), (folder + "\\auCDtect.exe").c_str(), FALSE);
    CopyFileA(BesideThisProgram("StandInConverter.exe").c_str(), (folder + "\\StandInConverter.exe").c_str(), FALSE);
    return folder;
}

void WriteText(const std::string& path, const std::string& text)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

struct Album
{
    const char* name;
    int trackCount;
    int firstTrackCpuMs; // processor time of the first track's analysis
    int otherTrackCpuMs; // and of each other track's
    const char* goal;
};

const Album ALBUMS[] = {
    {"equal", 8, 1000, 1000, "speed-up at least 1.70x"},
    {"one-long", 10, 10000, 1000, "two threads take at most 0.60 of one thread's time"},
};

// Progress in ten steps, as the real analyser reports it, while computing.
std::string AnalysisScript(int cpuMs)
{
    std::string script;
    for (int step = 0; step < 10; ++step)
        script += "err Track analysis: " + std::to_string(10 * step) + "%\\r\\n\ncpu " +
                  std::to_string(cpuMs / 10) + "\n";
    return script + "err Track analysis: 100%\\r\\n\n";
}

// Tracks alternate between CDDA and MPEG, each with a probability of its own.
std::vector<BenchTrack> MakeTracks(const std::string& folder, const Album& album)
{
    std::vector<BenchTrack> tracks;
    for (int i = 0; i < album.trackCount; ++i)
    {
        BenchTrack track;
        int probability = 90 + i;
        bool cdda = i % 2 == 0;
        std::string name = std::string(album.name) + "-track" + std::to_string(i + 1);
        track.source = folder + "\\" + name + ".src";
        track.destinationName = name + ".txt";
        WriteText(track.source, AnalysisScript(i == 0 ? album.firstTrackCpuMs : album.otherTrackCpuMs) + "report " +
                                    std::string(cdda ? "cdda " : "mpeg ") + std::to_string(probability) + "\n");
        track.row = Widen(track.destinationName) + (cdda ? L" | CDDA:  " : L" | MPEG:  ") +
                    std::to_wstring(probability) + L"%";
        tracks.push_back(track);
    }
    return tracks;
}

HWND StartMonitor(const std::string& folder)
{
    std::string commandLine = Quoted(folder + "\\TrellvaneG.exe");
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process))
        return nullptr;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (DWORD waited = 0; waited < WINDOW_WAIT_MS; waited += 50)
    {
        HWND monitor = FindWindowA(LINK_MONITOR_CLASS_A, nullptr);
        if (monitor != nullptr)
        {
            // Answered once the monitor has made its controls.
            SendMessageW(monitor, WM_NULL, 0, 0);
            return monitor;
        }
        Sleep(50);
    }
    return nullptr;
}

// Seconds for the whole conversion; negative when a track failed.
double TimeConversion(const std::string& folder, const std::vector<BenchTrack>& tracks, int threads)
{
    std::string commandLine = Quoted(folder + "\\StandInConverter.exe") + " " + Quoted(folder + "\\TrellvaneP.exe") +
                              " --threads " + std::to_string(threads);
    for (const BenchTrack& track : tracks)
        commandLine += " " + Quoted(track.source) + " " + Quoted(folder + "\\" + track.destinationName);
    std::string outputPath = folder + "\\converter-output.txt";
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    Run(folder, commandLine, outputPath);
    QueryPerformanceCounter(&end);
    std::string output = ReadWholeFile(outputPath);
    std::size_t ended = 0, at = 0;
    while ((at = output.find(": exit code 0 ", at)) != std::string::npos)
    {
        ++ended;
        ++at;
    }
    return ended == tracks.size() ? Seconds(start, end) : -1;
}

// Saves the table through File > Save Result and checks that each track has
// exactly one row, with its own name and verdict.
bool RowsAreTheTracksOwn(HWND monitor, const std::string& folder, const std::vector<BenchTrack>& tracks)
{
    std::string resultPath = folder + "\\result.txt";
    DeleteFileA(resultPath.c_str());
    PostMessageW(monitor, WM_COMMAND, IDM_SAVE_RESULT, 0);
    HWND dialog = WaitForDialogOf(monitor, WINDOW_WAIT_MS);
    if (dialog == nullptr || TypeNameAndSave(monitor, dialog, Widen(resultPath), WINDOW_WAIT_MS) != nullptr)
        return false;
    std::string bytes = ReadWholeFile(resultPath);
    std::wstring result(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    std::size_t lines = 0;
    for (wchar_t unit : result)
        lines += unit == L'\n';
    if (lines != tracks.size())
        return false;
    for (const BenchTrack& track : tracks)
    {
        std::wstring row = L" | " + track.row + L"\r\n";
        std::size_t first = result.find(row);
        if (first == std::wstring::npos || result.find(row, first + 1) != std::wstring::npos)
            return false;
    }
    return true;
}

// Times the album with one thread and with two, rounds in turn; false when
// a conversion failed or its rows were wrong.
bool MeasureAlbum(const std::string& folder, const Album& album)
{
    std::vector<BenchTrack> tracks = MakeTracks(folder, album);
    std::vector<double> times[2];
    for (int round = 0; round < ROUNDS; ++round)
    {
        for (int which = 0; which < 2; ++which)
        {
            HWND monitor = StartMonitor(folder);
            if (monitor == nullptr)
            {
                std::printf("The monitor did not start.\n");
                return false;
            }
            double seconds = TimeConversion(folder, tracks, THREAD_COUNTS[which]);
            bool rowsRight = seconds >= 0 && RowsAreTheTracksOwn(monitor, folder, tracks);
            CloseAndWaitForExit(monitor, WINDOW_WAIT_MS);
            if (!rowsRight)
            {
                std::printf("%s, round %d, %d thread(s): %s.\n", album.name, round + 1, THREAD_COUNTS[which],
                            seconds < 0 ? "a track failed" : "the rows are not the tracks' own");
                return false;
            }
            std::printf("%s, round %d, %d thread(s): %.2f s\n", album.name, round + 1, THREAD_COUNTS[which], seconds);
            std::fflush(stdout);
            times[which].push_back(seconds);
        }
    }
    double one = Median(times[0]), two = Median(times[1]);
    std::printf("album \"%s\": %d tracks, the first of about %.1f s of processor time, the others of %.1f s each;\n"
                "%d rounds, every row named after its own track and carrying its own verdict:\n"
                "  --threads 1: median %.2f s\n  --threads 2: median %.2f s\n"
                "  speed-up %.2fx, two threads take %.2f of one thread's time (goal: %s)\n",
                album.name, album.trackCount, album.firstTrackCpuMs / 1000.0, album.otherTrackCpuMs / 1000.0, ROUNDS,
                one, two, one / two, two / one, album.goal);
    std::fflush(stdout);
    return true;
}

} // namespace

// "parallel_bench.exe NAME" measures only the album of that name.
int main(int argumentCount, char** arguments)
{
    if (FindWindowA(LINK_MONITOR_CLASS_A, nullptr) != nullptr)
    {
        std::printf("Close the running monitor first.\n");
        return 1;
    }
    std::string folder = MakeBenchFolder();
    for (const Album& album : ALBUMS)
    {
        if (argumentCount > 1 && std::string(arguments[1]) != album.name)
            continue;
        if (!MeasureAlbum(folder, album))
            return 1;
    }
    return 0;
}
