// See command_line.h. CLI11 does the parsing; its own exit codes for usage
// errors are all mapped to CHECKER_EXIT_USAGE.
#include "command_line.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <cctype>
#include <map>
#include <thread>

namespace {

// Decides which form a call has and turns the words of a library check into CheckerOptions.
// IsSingleTrackCall only looks at the words and the file system, while ParseCheckerCommandLine
// fills the options or yields an exit code. The two are independent, so the single-track question
// has to be settled by the caller before parsing. The texts here are what --help prints above and
// below the option list.
const char* const CHECKER_DESCRIPTION =
    "TrellvaneA " TRELLVANE_VERSION " - checks whether the audio files of a music library were ever through a lossy "
    "codec.\nEach PATH is a file or a folder; folders are walked recursively for audio files.";

// A raw string, so line breaks and indentation reach the user as typed. The exit codes listed
// repeat the CHECKER_EXIT constants and must change with them.
const char* const CHECKER_FOOTER = R"(Examples:
  TrellvaneA ~/Music                          a table, one line per file, and a summary
  TrellvaneA -j 4 --format csv ~/Music > library.csv
  TrellvaneA --only-suspect --report check ~/Music/Incoming   and open check/index.html

Kinds: genuine, lossy (judged so from the audio), lossy-codec (the file is MP3,
AAC, Vorbis, Opus ...), unqualified (read but too short, silent or of an unusual
sample rate to judge), unreadable (empty, truncated, damaged or not audio).

Exit codes:
  0  no file lossy, every file read
  1  some file lossy or lossy-coded
  2  usage error (nothing was checked)
  3  some file could not be read (wins over 1)

A single TRACK.wav without options, or with the options -v and -m... of the
runner's analyser, gives the single-track report instead:
  TrellvaneA [-v] [-m...] TRACK.wav)";

bool EndsWithWav(const std::string& word)
{
    // A shorter word cannot hold the suffix, and the subtraction below would wrap around.
    if (word.size() < 4)
        return false;
    std::string tail = word.substr(word.size() - 4);
    // std::tolower is undefined for negative values, which a plain char of a non-ASCII name can
    // have, hence the cast.
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".wav";
}

bool IsFolder(const std::string& path)
{
    struct stat status;
    // stat follows symbolic links, so a link to a folder counts as one. A path that does not exist
    // is not a folder.
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int DefaultJobs()
{
    // The standard lets this return 0 when the number is not known; one worker is then used.
    unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

} // namespace

bool IsSingleTrackCall(const std::vector<std::string>& words)
{
    // Word 0 is the program's name. For "-m" the first two characters decide, so "-m" with
    // anything attached matches, at any position.
    for (std::size_t i = 1; i < words.size(); ++i)
        if (words[i] == "-v" || words[i].compare(0, 2, "-m") == 0)
            return true;
    // Two words mean the program and one argument. A missing "x.wav" still counts as a single
    // track, since only an existing folder is ruled out.
    return words.size() == 2 && !words[1].empty() && words[1][0] != '-' && EndsWithWav(words[1]) && !IsFolder(words[1]);
}

int ParseCheckerCommandLine(int argumentCount, const char* const* arguments, CheckerOptions* options)
{
    CLI::App app(CHECKER_DESCRIPTION, "TrellvaneA");
    app.footer(CHECKER_FOOTER);
    app.set_version_flag("--version", "TrellvaneA " TRELLVANE_VERSION);
    // The options write straight into these variables while parsing, so defaults have to be in
    // place before it; a word not given leaves them untouched.
    options->jobs = DefaultJobs();
    std::string format = "table";
    app.add_option("PATH", options->paths, "audio files and folders to check")->required();
    app.add_option("-j,--jobs", options->jobs, "files checked at once (default: the number of cores)")
        ->check(CLI::Range(1, 256));
    app.add_option("--format", format, "table (default), csv or jsonl (one JSON object per line)")
        ->check(CLI::IsMember({"table", "csv", "jsonl"}));
    app.add_flag("--only-suspect", options->onlySuspect, "list only the files found lossy (lossy, lossy-codec)");
    app.add_option("--report", options->reportFolder,
                   "write DIR/index.html with a sortable table and a spectrogram of each file")
        ->type_name("DIR");
    try
    {
        app.parse(argumentCount, arguments);
    }
    catch (const CLI::ParseError& error)
    {
        // Help and version requests also arrive as exceptions. exit() prints the fitting text and
        // returns 0 for those two, which is passed on.
        int code = app.exit(error);
        return code == 0 ? 0 : CHECKER_EXIT_USAGE;
    }
    static const std::map<std::string, OutputFormat> formats = {
        {"table", OUTPUT_TABLE}, {"csv", OUTPUT_CSV}, {"jsonl", OUTPUT_JSONL}};
    // The lookup cannot fail, because the parser has already limited the word to these three keys.
    // A new format must be added to both lists.
    options->format = formats.at(format);
    return -1;
}
