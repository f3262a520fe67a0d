// Parsing of the runner's command line. See arguments.h.
#include "arguments.h"

#include "bounded_text.h"

#include <cwchar>

namespace {

// The value of -i or -o: present and not itself an option.
const wchar_t* OptionValue(int argumentCount, const wchar_t* const* arguments, int index)
{
    if (index + 1 >= argumentCount)
        return nullptr;
    const wchar_t* value = arguments[index + 1];
    // A value starting with a dash is taken for the next option, so "-i -o" fails instead of using
    // "-o" as a path. An empty value is passed on.
    return value[0] == L'-' ? nullptr : value;
}

bool CopyPath(wchar_t* path, const wchar_t* value)
{
    // The length leaves out the terminator, so a path of exactly LINK_TEXT_CAPACITY characters is
    // already one too long for wcscpy.
    if (std::wcslen(value) >= LINK_TEXT_CAPACITY)
        return false;
    std::wcscpy(path, value);
    return true;
}

bool StoreSourcePath(RunnerArguments* parsed, const wchar_t* source)
{
    if (std::wcschr(source, L'"') != nullptr || !CopyPath(parsed->sourcePath, source))
        return false;
    // From here on AppendPassedOption writes to optionsAfterSource, so the flag is set only once
    // the path is really stored.
    parsed->sourceGiven = true;
    return true;
}

// Options go where the source path has not yet been, or after it.
bool AppendPassedOption(RunnerArguments* parsed, const wchar_t* option)
{
    wchar_t* options = parsed->sourceGiven ? parsed->optionsAfterSource : parsed->optionsBeforeSource;
    std::size_t before = std::wcslen(options);
    if (AppendBounded(options, LINK_TEXT_CAPACITY, option) && AppendBounded(options, LINK_TEXT_CAPACITY, L" "))
        return true;
    // The option may have fitted without its blank; cutting back to the old length keeps half an
    // entry from staying behind.
    options[before] = L'\0';
    return false;
}

// One body serves both character widths. The quote comes in as a parameter because its literal
// differs in type between char and wchar_t.
template <typename Char>
bool JoinCommandLine(const Char* prefix, const Char* before, const Char* source, const Char* after,
                     const Char* quote, Char* buffer, std::size_t capacity)
{
    if (capacity == 0)
        return false;
    buffer[0] = Char(0);
    bool joined = AppendBounded(buffer, capacity, prefix) && AppendBounded(buffer, capacity, before);
    if (joined && source != nullptr)
        joined = AppendBounded(buffer, capacity, quote) && AppendBounded(buffer, capacity, source) &&
                 AppendBounded(buffer, capacity, quote);
    // After a failure the buffer still holds the pieces that did fit, so callers must go by the
    // result and not by the text.
    return joined && AppendBounded(buffer, capacity, after);
}

} // namespace

bool ParseArguments(int argumentCount, const wchar_t* const* arguments, RunnerArguments* parsed)
{
    // Every field is set before the first return, so even a refused command line leaves terminated
    // strings behind.
    parsed->optionsBeforeSource[0] = L'\0';
    parsed->optionsAfterSource[0] = L'\0';
    parsed->sourceGiven = false;
    parsed->sourcePath[0] = L'\0';
    parsed->destinationPath[0] = L'\0';
    parsed->ownAnalyser = false;
    int pathOptions = 0;
    bool destinationGiven = false;
    if (argumentCount <= 1)
        return false;

    // For example, "-v -i a.wav -mX -o b.txt" gives "-v " before the source and "-mX " after it,
    // with pathOptions at 2. A later -o overwrites the path of an earlier one.
    for (int index = 1; index < argumentCount; ++index)
    {
        const wchar_t* argument = arguments[index];
        if (argument[0] != L'-')
            continue;
        // Only the letter after the dash decides. An -m argument is handed on whole, while
        // anything starting with -v is cut to plain "-v". Unknown letters are skipped without
        // failing the parse.
        switch (argument[1])
        {
        case L'i':
        case L'o': {
            const wchar_t* value = OptionValue(argumentCount, arguments, index);
            if (value == nullptr)
                return false;
            // A second -i is refused below by the count rule (it leaves no
            // room for an -o), so only one source path is ever kept.
            bool stored = argument[1] == L'i' ? StoreSourcePath(parsed, value)
                                              : CopyPath(parsed->destinationPath, value);
            if (!stored)
                return false;
            destinationGiven = destinationGiven || argument[1] == L'o';
            ++pathOptions;
            // Steps over the value just used, so that it is not looked at as an argument of its
            // own.
            ++index;
            break;
        }
        case L'm':
            if (!AppendPassedOption(parsed, argument))
                return false;
            break;
        case L'v':
            if (!AppendPassedOption(parsed, L"-v"))
                return false;
            break;
        case L'a':
            parsed->ownAnalyser = true;
            break;
        default:
            break;
        }
    }
    // Two -i and no -o would leave the report file without a name.
    return pathOptions == 2 && destinationGiven;
}

bool JoinAnalyserCommandLine(const char* prefix, const char* before, const char* source, const char* after,
                             char* buffer, std::size_t capacity)
{
    return JoinCommandLine(prefix, before, source, after, "\"", buffer, capacity);
}

bool JoinAnalyserCommandLine(const wchar_t* prefix, const wchar_t* before, const wchar_t* source,
                             const wchar_t* after, wchar_t* buffer, std::size_t capacity)
{
    return JoinCommandLine(prefix, before, source, after, L"\"", buffer, capacity);
}
