// What running one runner per core gains: 8 tracks whose analysis takes
// about a second of processor time each, converted through the stand-in
// converter, the real runner and monitor, with one thread and with two,
// three times each in turn. Prints the median time of each and the speed-up.
//
// The analyser is the scripted stand-in, computing for its second. Every
// conversion starts with a fresh monitor, started before the clock runs, and
// is checked afterwards through the monitor's own Save Result: 8 rows, each
// named after its own track and carrying its own verdict.
#include "bench_support.h"
#include "window_driver.h"
#include "link/link.h"
#include "monitor/resource.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const int TRACKS = 8;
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

// Tracks alternate between CDDA and MPEG, each with a probability of its own.
std::vector<BenchTrack> MakeTracks(const std::string& folder)
{
    std::vector<BenchTrack> tracks;
    for (int i = 0; i < TRACKS; ++i)
    {
        BenchTrack track;
        int probability = 90 + i;
        bool cdda = i % 2 == 0;
        track.source = folder + "\\track" + std::to_string(i + 1) + ".src";
        track.destinationName = "track" + std::to_string(i + 1) + ".txt";
        WriteText(track.source, "err Track analysis: 0%\\r\\n\ncpu 500\nerr Track analysis: 50%\\r\\n\ncpu 500\n"
                                "err Track analysis: 100%\\r\\n\nreport " +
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

} // namespace

int main()
{
    if (FindWindowA(LINK_MONITOR_CLASS_A, nullptr) != nullptr)
    {
        std::printf("Close the running monitor first.\n");
        return 1;
    }
    std::string folder = MakeBenchFolder();
    std::vector<BenchTrack> tracks = MakeTracks(folder);
    std::vector<double> times[2];
    for (int round = 0; round < ROUNDS; ++round)
    {
        for (int which = 0; which < 2; ++which)
        {
            HWND monitor = StartMonitor(folder);
            if (monitor == nullptr)
            {
                std::printf("The monitor did not start.\n");
                return 1;
            }
            double seconds = TimeConversion(folder, tracks, THREAD_COUNTS[which]);
            bool rowsRight = seconds >= 0 && RowsAreTheTracksOwn(monitor, folder, tracks);
            CloseAndWaitForExit(monitor, WINDOW_WAIT_MS);
            if (!rowsRight)
            {
                std::printf("Round %d, %d thread(s): %s.\n", round + 1, THREAD_COUNTS[which],
                            seconds < 0 ? "a track failed" : "the rows are not the tracks' own");
                return 1;
            }
            std::printf("round %d, %d thread(s): %.2f s\n", round + 1, THREAD_COUNTS[which], seconds);
            std::fflush(stdout);
            times[which].push_back(seconds);
        }
    }
    double one = Median(times[0]), two = Median(times[1]);
    std::printf("%d tracks of about 1 s of processor time each, %d rounds; every row named after its own track\n"
                "and carrying its own verdict:\n",
                TRACKS, ROUNDS);
    std::printf("  --threads 1: median %.2f s\n  --threads 2: median %.2f s\n  speed-up %.2fx\n", one, two, one / two);
    return 0;
}
