// See test_folder.h.
#include "support/test_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// Builds a test's folder under the temporary directory and moves bytes and text between the tests
// and the files in it. MakeTestFolder empties what an earlier run left under the same name before
// it copies programs from the build folder. The narrow helpers serve plain paths, while the wide
// ones go through ForFileCalls to reach long paths and names in any script. A file that cannot be
// opened reads as empty text, so ReadRecord gives no lines when there is no record.
std::string BuildFolder()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string exe(path, length);
    return exe.substr(0, exe.find_last_of('\\'));
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    return folder + "\\" + name;
}

namespace {

// Wide and in the long form, so that names in any script and paths of any
// length left by an earlier run are removed too.
void RemoveFolderContents(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    // The long form is taken literally by Windows, so `folder` must be a full path with
    // backslashes. A folder that does not exist yet ends at the check below.
    HANDLE search = FindFirstFileW((L"\\\\?\\" + folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
    {
        std::wstring name = found.cFileName;
        // Following "." or ".." would recurse into this folder again or climb out of it.
        if (name == L"." || name == L"..")
            continue;
        std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            // RemoveDirectoryW takes only empty folders, so the contents go first. The outermost
            // folder itself stays.
            RemoveFolderContents(path);
            RemoveDirectoryW((L"\\\\?\\" + path).c_str());
        }
        else
            DeleteFileW((L"\\\\?\\" + path).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void CopyFromBuild(const std::string& exe, const std::string& folder, const std::string& name)
{
    // FALSE lets the copy replace an existing file. A failed ASSERT_TRUE returns from this helper
    // only; MakeTestFolder carries on with the failure recorded.
    ASSERT_TRUE(CopyFileA(JoinPath(BuildFolder(), exe).c_str(), JoinPath(folder, name).c_str(), FALSE))
        << exe << " -> " << folder;
}

} // namespace

std::string MakeTestFolder(const std::string& name, unsigned contents)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends its result with a backslash, so the name is appended directly. Joining
    // with "" adds a trailing backslash, which pop_back takes off again.
    std::string root = JoinPath(std::string(temp) + "trellvane-tests", "");
    root.pop_back();
    // CreateDirectoryA makes one level at a time, so the root comes before the test's folder. It
    // fails when the folder exists already, and that result is ignored.
    CreateDirectoryA(root.c_str(), nullptr);
    std::string folder = JoinPath(root, name);
    RemoveFolderContents(Wide(folder));
    CreateDirectoryA(folder.c_str(), nullptr);
    CopyFromBuild("TrellvaneP.exe", folder, "TrellvaneP.exe");
    if (contents & WITH_RECORDING_MONITOR)
        CopyFromBuild("RecordingMonitor.exe", folder, "TrellvaneG.exe");
    // Both monitor flags write the same target name; with both set, this later copy replaces the
    // recording monitor.
    if (contents & WITH_MONITOR)
        CopyFromBuild("TrellvaneG.exe", folder, "TrellvaneG.exe");
    if (contents & WITH_CONVERTER)
        CopyFromBuild("StandInConverter.exe", folder, "StandInConverter.exe");
    if (contents & WITH_ANALYSER)
        CopyFromBuild("ScriptedAnalyser.exe", folder, "auCDtect.exe");
    if (contents & WITH_OWN_ANALYSER)
        CopyFromBuild("ScriptedAnalyser.exe", folder, "TrellvaneA.exe");
    return folder;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps "\n" from turning into "\r\n", so the file holds exactly the given bytes.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool FileExists(const std::string& path)
{
    // A folder at this path counts as existing too.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// Names past MAX_PATH are reached through the long form.
std::wstring ForFileCalls(const std::wstring& path)
{
    // A path of 259 characters stays as it is and one of 260 gets the prefix. Paths that already
    // begin with two backslashes are left alone, so the prefix is never added twice.
    return path.size() < MAX_PATH || path.rfind(L"\\\\", 0) == 0 ? path : L"\\\\?\\" + path;
}

} // namespace

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    // Share mode 0 keeps others from opening the file until the handle is closed; CREATE_ALWAYS
    // empties an existing file.
    HANDLE file = CreateFileW(ForFileCalls(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Utf8(path);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string ReadBytes(const std::wstring& path)
{
    // Sharing both read and write lets this open succeed while another program still holds the
    // file open for writing.
    HANDLE file = CreateFileW(ForFileCalls(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string bytes;
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[4096];
    DWORD count = 0;
    // At the end of the file ReadFile succeeds with a count of 0, which ends the loop.
    while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0)
        bytes.append(buffer, count);
    CloseHandle(file);
    return bytes;
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(ForFileCalls(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> FolderNames(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(ForFileCalls(folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::string Utf8(const std::wstring& text)
{
    // One UTF-16 unit needs at most three UTF-8 bytes, so four are ample. The extra one keeps
    // &bytes[0] usable for empty text, where the call returns 0 and the result shrinks to nothing.
    std::string bytes(4 * text.size() + 1, '\0');
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0],
                                   static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(size > 0 ? size : 0);
    return bytes;
}

std::string Utf16Bytes(const std::wstring& text)
{
    std::string bytes;
    for (wchar_t unit : text)
    {
        // Low byte first: 0x20AC becomes AC 20. No byte order mark or terminator is added.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>((unit >> 8) & 0xFF);
    }
    return bytes;
}

std::wstring FromUtf8(const std::string& text)
{
    // UTF-8 never yields more UTF-16 units than it has bytes; a four-byte sequence gives two
    // units.
    std::wstring wide(text.size() + 1, L'\0');
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                                   static_cast<int>(wide.size()));
    wide.resize(size > 0 ? size : 0);
    return wide;
}

std::vector<std::string> ReadRecord(const std::string& folder)
{
    std::istringstream record(ReadBytes(JoinPath(folder, "monitor-record.txt")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(record, line);)
        lines.push_back(line);
    return lines;
}

std::wstring Wide(const std::string& path)
{
    // Each char is widened by itself without a code page, which is right for ASCII only; FromUtf8
    // handles other text.
    return std::wstring(path.begin(), path.end());
}
