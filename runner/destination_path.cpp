// See destination_path.h.
#include "destination_path.h"

#include <windows.h>

#include <cwchar>

namespace {

// "C:\..." or a share or device path "\\...". A drive-relative "C:name" and
// a rooted "\name" depend on the current drive or folder.
bool IsFullPath(const wchar_t* path)
{
    bool drive = path[0] != L'\0' && path[1] == L':' && path[2] == L'\\';
    bool share = path[0] == L'\\' && path[1] == L'\\';
    return drive || share;
}

} // namespace

bool MakeDestinationFull(wchar_t* path, std::size_t capacity)
{
    if (IsFullPath(path))
        return true;
    // The same tidying the file calls give a relative path, so the file
    // named is the one they would have opened.
    wchar_t full[MAX_PATH * 4];
    DWORD length = GetFullPathNameW(path, sizeof full / sizeof full[0], full, nullptr);
    if (length == 0 || length >= sizeof full / sizeof full[0] || length >= capacity)
        return false;
    std::wmemcpy(path, full, length + 1);
    return true;
}
