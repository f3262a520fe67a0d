// See own_folder.h.
#include "own_folder.h"

#include <cwchar>

bool GetRunnerFolder(wchar_t* folder, DWORD capacity)
{
    DWORD length = GetModuleFileNameW(nullptr, folder, capacity);
    // A path cut short comes back with a length equal to `capacity`, so that counts as failure.
    wchar_t* slash = length == 0 || length >= capacity ? nullptr : std::wcsrchr(folder, L'\\');
    if (slash == nullptr)
    {
        folder[0] = L'\0';
        return false;
    }
    slash[1] = L'\0';
    return true;
}
