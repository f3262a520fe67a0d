// TrellvaneA for Linux: a checker for a whole music library over the engine
// in analyser/ (see command_line.h), which still gives the runner's
// single-track report for one WAV file, byte for byte as before.
#include "analyser_run.h"
#include "audio_decoder.h"
#include "check_run.h"
#include "command_line.h"
#include "library_walk.h"
#include "report_page.h"
#include "result_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

int RunSingleTrack(const std::vector<std::string>& words)
{
    int track = FindTrackArgument(words);
    if (track < 0)
    {
        std::fputs(ANALYSER_USAGE, stderr);
        return 2;
    }
    const std::string& path = words[static_cast<std::size_t>(track)];
    // Read in blocks by the engine: a single track never needs its whole
    // file in memory.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // --evidence (with -v): the raw evidence line after the report, for the
    // accuracy benchmark; the report itself is unchanged.
    bool evidence = false;
    for (int i = 1; i < track; ++i)
        evidence = evidence || words[static_cast<std::size_t>(i)] == "--evidence";
    int status = RunAnalysis(path, file, evidence);
    if (file != nullptr)
        std::fclose(file);
    return status;
}

// The report folder and its picture folder, made before any work starts.
bool MakeReportFolders(const std::string& folder)
{
    for (const std::string& path : {folder, folder + "/" + PICTURE_FOLDER})
    {
        struct stat status;
        if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        {
            std::fprintf(stderr, "TrellvaneA: cannot make the report folder %s: %s\n", path.c_str(), std::strerror(errno));
            return false;
        }
        if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        {
            std::fprintf(stderr, "TrellvaneA: %s is there but not a folder\n", path.c_str());
            return false;
        }
    }
    return true;
}

bool IsSuspect(const FileCheck& check)
{
    return check.kind == CHECK_LOSSY || check.kind == CHECK_LOSSY_CODEC;
}

int ExitCode(const std::vector<FileCheck>& checks)
{
    int code = CHECKER_EXIT_GENUINE;
    for (const FileCheck& check : checks)
    {
        if (check.kind == CHECK_UNREADABLE)
            return CHECKER_EXIT_UNREADABLE;
        if (IsSuspect(check))
            code = CHECKER_EXIT_LOSSY;
    }
    return code;
}

void PrintResults(const CheckerOptions& options, const std::vector<FileCheck>& checks)
{
    std::string header = FormatHeader(options.format);
    std::fputs(header.c_str(), stdout);
    for (const FileCheck& check : checks)
        if (!options.onlySuspect || IsSuspect(check))
            std::fputs(FormatRow(options.format, check).c_str(), stdout);
    if (options.format == OUTPUT_TABLE)
        std::fputs(FormatSummary(checks).c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argumentCount, char** arguments)
{
    std::vector<std::string> words(arguments, arguments + argumentCount);
    if (IsSingleTrackCall(words))
        return RunSingleTrack(words);
    CheckerOptions options;
    int parsed = ParseCheckerCommandLine(argumentCount, arguments, &options);
    if (parsed >= 0)
        return parsed;
    if (!options.reportFolder.empty() && !MakeReportFolders(options.reportFolder))
        return CHECKER_EXIT_USAGE;
    SilenceDecoderLog();
    std::vector<WalkedFile> files = FindLibraryFiles(options.paths);
    RunSettings settings;
    settings.workers = options.jobs;
    if (!options.reportFolder.empty())
        settings.pictureFolder = options.reportFolder + "/" + PICTURE_FOLDER;
    settings.showProgress = isatty(STDERR_FILENO) != 0;
    std::vector<FileCheck> checks = CheckFiles(files, settings);
    PrintResults(options, checks);
    if (!options.reportFolder.empty())
    {
        std::string problem;
        if (!WriteReportPage(options.reportFolder, checks, &problem))
            std::fprintf(stderr, "TrellvaneA: %s\n", problem.c_str());
    }
    return ExitCode(checks);
}
