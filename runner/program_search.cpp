// See program_search.h.
#include "program_search.h"

#include "bounded_text.h"
#include "own_folder.h"
#include "link/link.h"

#include <cwchar>

namespace {

enum : DWORD
{
    // The longest environment variable the system keeps, terminator included.
    PATH_VARIABLE_CAPACITY = 32767,
};

// A folder named in full: "C:\...", or a share or device path "\\...". A
// drive-relative "C:folder" or a rooted "\folder" depends on the current
// drive or folder and is passed over like any relative entry.
bool IsFullFolder(const wchar_t* folder)
{
    bool drive = folder[0] != L'\0' && folder[1] == L':' && folder[2] == L'\\';
    bool share = folder[0] == L'\\' && folder[1] == L'\\';
    return drive || share;
}

// Whether `folder` holds a file (not a folder) called `name`; its full path
// is then in `path`.
bool FolderHolds(const wchar_t* folder, const wchar_t* name, wchar_t* path, std::size_t capacity)
{
    path[0] = L'\0';
    if (!IsFullFolder(folder) || !AppendBounded(path, capacity, folder))
        return false;
    std::size_t length = std::wcslen(path);
    if (path[length - 1] != L'\\' && !AppendBounded(path, capacity, L"\\"))
        return false;
    if (!AppendBounded(path, capacity, name))
        return false;
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Takes the next entry of a PATH text at `*cursor` into `entry`, without the
// quotation marks an entry with a ';' in it needs; false at the end. An
// entry too long for `entry` comes out empty and is passed over.
bool NextPathEntry(const wchar_t** cursor, wchar_t* entry, std::size_t capacity)
{
    const wchar_t* at = *cursor;
    if (*at == L'\0')
        return false;
    std::size_t length = 0;
    bool quoted = false, fits = true;
    for (; *at != L'\0' && (quoted || *at != L';'); ++at)
    {
        if (*at == L'"')
        {
            quoted = !quoted;
            continue;
        }
        if (length + 1 < capacity)
            entry[length++] = *at;
        else
            fits = false;
    }
    entry[fits ? length : 0] = L'\0';
    *cursor = *at == L';' ? at + 1 : at;
    return true;
}

} // namespace

bool FindProgram(const wchar_t* name, wchar_t* path, std::size_t capacity)
{
    wchar_t folder[LINK_TEXT_CAPACITY];
    if (GetRunnerFolder(folder, LINK_TEXT_CAPACITY) && FolderHolds(folder, name, path, capacity))
        return true;

    static wchar_t pathVariable[PATH_VARIABLE_CAPACITY];
    DWORD length = GetEnvironmentVariableW(L"PATH", pathVariable, PATH_VARIABLE_CAPACITY);
    if (length > 0 && length < PATH_VARIABLE_CAPACITY)
    {
        const wchar_t* cursor = pathVariable;
        while (NextPathEntry(&cursor, folder, LINK_TEXT_CAPACITY))
        {
            if (FolderHolds(folder, name, path, capacity))
                return true;
        }
    }
    if (capacity > 0)
        path[0] = L'\0';
    return false;
}
