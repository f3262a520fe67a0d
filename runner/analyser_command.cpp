// Puts the analyser's command line together from the runner's arguments.
// See analyser_command.h; the choice of the source path's form is made in
// source_path_form.cpp.
#include "analyser_command.h"

#include "own_folder.h"
#include "program_search.h"

#include "ansi_text.h"
#include "bounded_text.h"
#include "source_path_form.h"
#include "link/long_path_win.h"

#include <windows.h>

#include <cwchar>

namespace {

// The file's short form in the ANSI code page, in the plain form the 8-bit
// file calls take. Not made when the file has none (it does not exist, or
// the volume keeps no short names), or it is too long to matter.
AnsiPathConversion ConvertShortForm(const wchar_t* path, char* buffer, std::size_t capacity)
{
    AnsiPathConversion none = {false, false, 0};
    wchar_t usable[LONG_PATH_CAPACITY];
    PathForFileCalls(path, usable, LONG_PATH_CAPACITY);
    wchar_t shortPath[LINK_TEXT_CAPACITY];
    DWORD length = GetShortPathNameW(usable, shortPath, LINK_TEXT_CAPACITY);
    if (length == 0 || length >= LINK_TEXT_CAPACITY)
        return none;
    wchar_t plain[LINK_TEXT_CAPACITY];
    if (!FromLongPathForm(shortPath, plain, LINK_TEXT_CAPACITY))
        return none;
    return ConvertToAnsi(plain, buffer, capacity);
}

bool JoinOutsideCommandLine(const RunnerArguments& arguments, AnalyserCommand* command)
{
    char before[LINK_TEXT_CAPACITY], after[LINK_TEXT_CAPACITY];
    AnsiPathConversion beforeText = ConvertToAnsi(arguments.optionsBeforeSource, before, sizeof before);
    AnsiPathConversion afterText = ConvertToAnsi(arguments.optionsAfterSource, after, sizeof after);
    // Options are handed on unchanged or not at all.
    if (!beforeText.made || !beforeText.lossless || !afterText.made || !afterText.lossless)
        return false;
    if (!arguments.sourceGiven)
        return JoinAnalyserCommandLine(ANALYSER_COMMAND_PREFIX, before, nullptr, after, command->ansiCommandLine,
                                       LINK_TEXT_CAPACITY);

    char given[LINK_TEXT_CAPACITY], shortForm[LINK_TEXT_CAPACITY];
    AnsiPathConversion givenText = ConvertToAnsi(arguments.sourcePath, given, sizeof given);
    AnsiPathConversion shortText = {false, false, 0};
    if (!givenText.made || !givenText.lossless || givenText.size >= ANSI_PATH_LIMIT)
        shortText = ConvertShortForm(arguments.sourcePath, shortForm, sizeof shortForm);
    switch (ChooseSourcePathForm(givenText, shortText))
    {
    case SOURCE_PATH_AS_GIVEN:
        return JoinAnalyserCommandLine(ANALYSER_COMMAND_PREFIX, before, given, after, command->ansiCommandLine,
                                       LINK_TEXT_CAPACITY);
    case SOURCE_PATH_SHORT:
        return JoinAnalyserCommandLine(ANALYSER_COMMAND_PREFIX, before, shortForm, after,
                                       command->ansiCommandLine, LINK_TEXT_CAPACITY);
    case SOURCE_PATH_NONE:
    default:
        command->sourceReadable = false;
        return JoinAnalyserCommandLine(ANALYSER_COMMAND_PREFIX, before, "", after, command->ansiCommandLine,
                                       LINK_TEXT_CAPACITY);
    }
}

// The outside analyser is found beside the runner or on PATH, never in the
// current folder (program_search.h). Its 8-bit command line is widened from
// the ANSI code page, as CreateProcessA would widen it: the analyser reads
// the same bytes back with GetCommandLineA.
bool PrepareOutsideAnalyser(const RunnerArguments& arguments, AnalyserCommand* command)
{
    if (!JoinOutsideCommandLine(arguments, command))
        return false;
    FindProgram(ANALYSER_EXE_W, command->applicationPath, LINK_TEXT_CAPACITY);
    return MultiByteToWideChar(CP_ACP, 0, command->ansiCommandLine, -1, command->wideCommandLine,
                               LINK_TEXT_CAPACITY) > 0;
}

// TrellvaneA.exe in the runner's own folder, so that no search path is
// involved. Left empty when the runner's path does not fit.
void MakeOwnAnalyserPath(wchar_t* path)
{
    if (!GetRunnerFolder(path, LINK_TEXT_CAPACITY) || !AppendBounded(path, LINK_TEXT_CAPACITY, OWN_ANALYSER_EXE_W))
        path[0] = L'\0';
}

} // namespace

bool PrepareAnalyserCommand(const RunnerArguments& arguments, AnalyserCommand* command)
{
    command->ownAnalyser = arguments.ownAnalyser;
    command->sourceReadable = true;
    command->ansiCommandLine[0] = '\0';
    command->applicationPath[0] = L'\0';
    command->wideCommandLine[0] = L'\0';
    if (!arguments.ownAnalyser)
        return PrepareOutsideAnalyser(arguments, command);

    // Our own analyser reads its command line in UTF-16: the source path
    // goes to it exactly as the converter gave it.
    MakeOwnAnalyserPath(command->applicationPath);
    return JoinAnalyserCommandLine(OWN_ANALYSER_COMMAND_PREFIX_W, arguments.optionsBeforeSource,
                                   arguments.sourceGiven ? arguments.sourcePath : nullptr,
                                   arguments.optionsAfterSource, command->wideCommandLine, LINK_TEXT_CAPACITY);
}
