// TrellvaneA.exe, the Windows console program the runner starts in place of
// the outside analyser (its -a option):  TrellvaneA.exe [-v] [-m...] "TRACK"
// The command line is read in UTF-16 and the file opened by its wide name, so
// a path outside the ANSI code page still opens; the report shows the path in
// the ANSI code page, which is what the runner relays.
#include "analyser_run.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string ToAnsi(const std::wstring& text)
{
    int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::vector<char> buffer(static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer.data(), length, nullptr, nullptr);
    return std::string(buffer.data());
}

} // namespace

int wmain(int argumentCount, wchar_t** arguments)
{
    std::vector<std::wstring> words(arguments, arguments + argumentCount);
    int track = FindTrackArgument(words);
    if (track < 0)
    {
        std::fputs(ANALYSER_USAGE, stderr);
        return 2;
    }
    std::FILE* file = _wfopen(arguments[track], L"rb");
    int status = RunAnalysis(ToAnsi(words[static_cast<std::size_t>(track)]), file);
    if (file != nullptr)
        std::fclose(file);
    return status;
}
