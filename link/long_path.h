// The long form of a path ("\\?\C:\..." or "\\?\UNC\server\share\..."),
// which the wide file calls take at any length, where the plain form stops
// at 259 units unless the system is set up otherwise. The runner creates each
// report file and the monitor later reads and deletes it by the same path, so
// both turn long paths into this form the same way. Window-free, so it is
// tested natively as well.
#pragma once

#include <cstddef>
#include <cwchar>

enum : std::size_t
{
    // Paths this long or longer are opened in their long form: the plain
    // form must fit MAX_PATH (260) with its terminator.
    LONG_PATH_MIN_LENGTH = 260,
    // The longest path the wide file calls take, terminator included.
    LONG_PATH_CAPACITY = 32768,
};

// Turns a full path (as GetFullPathNameW gives it) into its long form in
// `buffer`: "\\?\" before a drive path, "\\?\UNC\" in place of the two
// backslashes of a share. A path already in a device or long form, or of no
// form it knows, is copied unchanged. False, with an empty buffer, when the
// result does not fit `capacity` units with its terminator.
inline bool ToLongPathForm(const wchar_t* fullPath, wchar_t* buffer, std::size_t capacity)
{
    const wchar_t* prefix = L"";
    const wchar_t* rest = fullPath;
    bool isDrivePath = fullPath[0] != L'\0' && fullPath[1] == L':' && fullPath[2] == L'\\';
    bool isDevicePath = fullPath[0] == L'\\' && fullPath[1] == L'\\' &&
                        (fullPath[2] == L'?' || fullPath[2] == L'.') && fullPath[3] == L'\\';
    if (isDrivePath)
        prefix = L"\\\\?\\";
    else if (fullPath[0] == L'\\' && fullPath[1] == L'\\' && !isDevicePath)
    {
        prefix = L"\\\\?\\UNC\\";
        rest = fullPath + 2;
    }
    std::size_t prefixLength = std::wcslen(prefix);
    std::size_t restLength = std::wcslen(rest);
    if (capacity == 0 || prefixLength + restLength + 1 > capacity)
    {
        if (capacity > 0)
            buffer[0] = L'\0';
        return false;
    }
    std::wmemcpy(buffer, prefix, prefixLength);
    std::wmemcpy(buffer + prefixLength, rest, restLength + 1);
    return true;
}

// The plain form of a path in long form, for programs that cannot take the
// long form (the 8-bit analyser): "\\?\C:\..." gives "C:\...", and
// "\\?\UNC\server\..." gives "\\server\...". Any other path is copied
// unchanged. False, with an empty buffer, when it does not fit.
inline bool FromLongPathForm(const wchar_t* path, wchar_t* buffer, std::size_t capacity)
{
    const wchar_t* prefix = L"";
    const wchar_t* rest = path;
    if (std::wcsncmp(path, L"\\\\?\\UNC\\", 8) == 0)
    {
        prefix = L"\\\\";
        rest = path + 8;
    }
    else if (std::wcsncmp(path, L"\\\\?\\", 4) == 0 && path[4] != L'\0' && path[5] == L':')
        rest = path + 4;
    std::size_t prefixLength = std::wcslen(prefix);
    std::size_t restLength = std::wcslen(rest);
    if (capacity == 0 || prefixLength + restLength + 1 > capacity)
    {
        if (capacity > 0)
            buffer[0] = L'\0';
        return false;
    }
    std::wmemcpy(buffer, prefix, prefixLength);
    std::wmemcpy(buffer + prefixLength, rest, restLength + 1);
    return true;
}
