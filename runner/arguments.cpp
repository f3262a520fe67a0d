// Parsing of the runner's command line. See arguments.h.
#include "arguments.h"

#include "bounded_text.h"

#include <cstring>

namespace {

// The value of -i or -o: present and not itself an option.
const char* OptionValue(int argumentCount, const char* const* arguments, int index)
{
    if (index + 1 >= argumentCount)
        return nullptr;
    const char* value = arguments[index + 1];
    return value[0] == '-' ? nullptr : value;
}

bool AppendSourcePath(RunnerArguments* parsed, const char* source)
{
    if (std::strchr(source, '"') != nullptr)
        return false;
    char* line = parsed->analyserCommandLine;
    std::size_t before = std::strlen(line);
    if (AppendBounded(line, LINK_TEXT_CAPACITY, "\"") && AppendBounded(line, LINK_TEXT_CAPACITY, source) &&
        AppendBounded(line, LINK_TEXT_CAPACITY, "\""))
        return true;
    line[before] = '\0';
    return false;
}

bool CopyDestinationPath(RunnerArguments* parsed, const char* destination)
{
    if (std::strlen(destination) >= LINK_TEXT_CAPACITY)
        return false;
    std::strcpy(parsed->destinationPath, destination);
    return true;
}

bool AppendPassedOption(RunnerArguments* parsed, const char* option)
{
    char* line = parsed->analyserCommandLine;
    std::size_t before = std::strlen(line);
    if (AppendBounded(line, LINK_TEXT_CAPACITY, option) && AppendBounded(line, LINK_TEXT_CAPACITY, " "))
        return true;
    line[before] = '\0';
    return false;
}

} // namespace

bool ParseArguments(int argumentCount, const char* const* arguments, RunnerArguments* parsed)
{
    std::strcpy(parsed->analyserCommandLine, ANALYSER_COMMAND_PREFIX);
    parsed->destinationPath[0] = '\0';
    int pathOptions = 0;
    bool destinationGiven = false;
    if (argumentCount <= 1)
        return false;

    for (int index = 1; index < argumentCount; ++index)
    {
        const char* argument = arguments[index];
        if (argument[0] != '-')
            continue;
        switch (argument[1])
        {
        case 'i':
        case 'o': {
            const char* value = OptionValue(argumentCount, arguments, index);
            if (value == nullptr)
                return false;
            bool stored = argument[1] == 'i' ? AppendSourcePath(parsed, value) : CopyDestinationPath(parsed, value);
            if (!stored)
                return false;
            destinationGiven = destinationGiven || argument[1] == 'o';
            ++pathOptions;
            ++index;
            break;
        }
        case 'm':
            if (!AppendPassedOption(parsed, argument))
                return false;
            break;
        case 'v':
            if (!AppendPassedOption(parsed, "-v"))
                return false;
            break;
        default:
            break;
        }
    }
    // Two -i and no -o would leave the report file without a name.
    return pathOptions == 2 && destinationGiven;
}
