// What the runner adds to each track: 50 tracks through the stand-in
// converter and the real runner and monitor, against the same 50 runs of the
// analyser alone. The analyser is the scripted stand-in, which answers at
// once, so the difference is the runner's own time (monitor look-up, its
// fixed 100 ms pause, pipes, relay, report file) and the link's.
//
// Lays the programs out in a folder of its own under the temporary folder,
// as a user installs them, and prints the medians and their ratio.
#include "bench_support.h"
#include "window_driver.h"
#include "link/link.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int TRACKS = 50;
// Wine's process start-up varies with the load of its own services; rounds
// taken in turn spread that over all three measures alike.
const int ROUNDS = 3;

// What the analyser writes, at once: its report (nine lines and a verdict),
// and the same after eleven progress lines, each of which the runner relays.
struct Variant
{
    const char* label;
    const char* script;
};
const Variant VARIANTS[] = {
    {"report only", "report cdda 97\n"},
    {"report after 11 progress lines", "progress\nreport cdda 97\n"},
};
const int VARIANT_COUNT = sizeof VARIANTS / sizeof VARIANTS[0];

std::string MakeBenchFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "trellvane-overhead-bench";
    CreateDirectoryA(folder.c_str(), nullptr);
    CopyFileA(BesideThisProgram("TrellvaneP.exe").c_str(), (folder + "\\TrellvaneP.exe").c_str(), FALSE);
    CopyFileA(BesideThisProgram("TrellvaneG.exe").c_str(), (folder + "\\TrellvaneG.exe").c_str(), FALSE);
    CopyFileA(BesideThisProgram("ScriptedAnalyser.exe").c_str(), (folder + "\\auCDtect.exe").c_str(), FALSE);
    CopyFileA(BesideThisProgram("StandInConverter.exe").c_str(), (folder + "\\StandInConverter.exe").c_str(), FALSE);
    return folder;
}

void WriteTrack(const std::string& path, const std::string& script)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, script.data(), static_cast<DWORD>(script.size()), &written, nullptr);
    CloseHandle(file);
}

std::vector<double> TimeAnalyserAlone(const std::string& folder, const std::vector<std::string>& tracks)
{
    std::vector<double> times;
    for (const std::string& track : tracks)
    {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        Run(folder, Quoted(folder + "\\auCDtect.exe") + " " + Quoted(track), "");
        QueryPerformanceCounter(&end);
        times.push_back(1000 * Seconds(start, end));
    }
    return times;
}

// A runner that ends at once on its missing arguments: what starting and
// ending one more process costs, apart from anything the runner does.
std::vector<double> TimeBareRunner(const std::string& folder, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        Run(folder, Quoted(folder + "\\TrellvaneP.exe"), "");
        QueryPerformanceCounter(&end);
        times.push_back(1000 * Seconds(start, end));
    }
    return times;
}

// The converter prints "track N: exit code C after T ms" for each track.
std::vector<double> TimeThroughRunner(const std::string& folder, const std::vector<std::string>& tracks,
                                      int* failures)
{
    std::string commandLine = Quoted(folder + "\\StandInConverter.exe") + " " + Quoted(folder + "\\TrellvaneP.exe");
    for (size_t i = 0; i < tracks.size(); ++i)
        commandLine += " " + Quoted(tracks[i]) + " " + Quoted(folder + "\\report" + std::to_string(i) + ".txt");
    std::string outputPath = folder + "\\converter-output.txt";
    Run(folder, commandLine, outputPath);
    std::string output = ReadWholeFile(outputPath);
    std::vector<double> times;
    size_t at = 0;
    while ((at = output.find("track ", at)) != std::string::npos)
    {
        int number = 0;
        unsigned long exitCode = 0;
        double milliseconds = 0;
        if (std::sscanf(output.c_str() + at, "track %d: exit code %lu after %lf ms", &number, &exitCode,
                        &milliseconds) == 3)
        {
            times.push_back(milliseconds);
            *failures += exitCode != 0;
        }
        at += 6;
    }
    return times;
}

void CloseMonitor()
{
    CloseAndWaitForExit(FindWindowA(LINK_MONITOR_CLASS_A, nullptr), 15000);
}

} // namespace

int main()
{
    if (FindWindowA(LINK_MONITOR_CLASS_A, nullptr) != nullptr)
    {
        std::printf("Close the running monitor first: the first track should start one.\n");
        return 1;
    }
    std::string folder = MakeBenchFolder();
    std::vector<std::string> tracks[VARIANT_COUNT];
    for (int variant = 0; variant < VARIANT_COUNT; ++variant)
    {
        for (int i = 0; i < TRACKS; ++i)
        {
            tracks[variant].push_back(folder + "\\track" + std::to_string(variant) + "-" + std::to_string(i) + ".txt");
            WriteTrack(tracks[variant].back(), VARIANTS[variant].script);
        }
    }

    std::vector<double> bare, alone[VARIANT_COUNT], through[VARIANT_COUNT], firstTracks;
    for (int round = 0; round < ROUNDS; ++round)
    {
        std::vector<double> times = TimeBareRunner(folder, TRACKS);
        bare.insert(bare.end(), times.begin(), times.end());
        for (int variant = 0; variant < VARIANT_COUNT; ++variant)
        {
            times = TimeAnalyserAlone(folder, tracks[variant]);
            alone[variant].insert(alone[variant].end(), times.begin(), times.end());
            int failures = 0;
            times = TimeThroughRunner(folder, tracks[variant], &failures);
            CloseMonitor();
            if (times.size() != tracks[variant].size() || failures != 0)
            {
                std::printf("The conversion did not run through: %zu tracks reported, %d failed.\n", times.size(),
                            failures);
                return 1;
            }
            firstTracks.push_back(times.front());
            through[variant].insert(through[variant].end(), times.begin(), times.end());
        }
    }

    double bareMedian = Median(bare);
    std::printf("%d rounds of %d tracks through the stand-in converter, an analyser that answers at once\n", ROUNDS,
                TRACKS);
    std::printf("  first track of a conversion (starts the monitor): median %.1f ms\n", Median(firstTracks));
    std::printf("  the runner's process alone, started and ended (no arguments): median %.1f ms\n", bareMedian);
    for (int variant = 0; variant < VARIANT_COUNT; ++variant)
    {
        double aloneMedian = Median(alone[variant]), throughMedian = Median(through[variant]);
        double added = throughMedian - aloneMedian;
        std::printf("%s:\n", VARIANTS[variant].label);
        std::printf("  analyser alone %.1f ms, through the runner %.1f ms per track (ratio %.2f)\n", aloneMedian,
                    throughMedian, throughMedian / aloneMedian);
        std::printf("  added per track %.1f ms: the fixed pause 100 ms, %.1f ms above it, of which %.1f ms\n"
                    "  is the runner's process and %.1f ms its work (link, pipes, report file)\n",
                    added, added - 100, bareMedian, added - 100 - bareMedian);
    }
    return 0;
}
