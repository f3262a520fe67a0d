// See test_folder.h.
#include "support/test_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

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

void RemoveFolderContents(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(JoinPath(folder, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
    {
        std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string path = JoinPath(folder, name);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            RemoveFolderContents(path);
            RemoveDirectoryA(path.c_str());
        }
        else
            DeleteFileA(path.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void CopyFromBuild(const std::string& exe, const std::string& folder, const std::string& name)
{
    ASSERT_TRUE(CopyFileA(JoinPath(BuildFolder(), exe).c_str(), JoinPath(folder, name).c_str(), FALSE))
        << exe << " -> " << folder;
}

} // namespace

std::string MakeTestFolder(const std::string& name, unsigned contents)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string root = JoinPath(std::string(temp) + "trellvane-tests", "");
    root.pop_back();
    CreateDirectoryA(root.c_str(), nullptr);
    std::string folder = JoinPath(root, name);
    RemoveFolderContents(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    CopyFromBuild("TrellvaneP.exe", folder, "TrellvaneP.exe");
    if (contents & WITH_RECORDING_MONITOR)
        CopyFromBuild("RecordingMonitor.exe", folder, "TrellvaneG.exe");
    if (contents & WITH_MONITOR)
        CopyFromBuild("TrellvaneG.exe", folder, "TrellvaneG.exe");
    if (contents & WITH_CONVERTER)
        CopyFromBuild("StandInConverter.exe", folder, "StandInConverter.exe");
    if (contents & WITH_ANALYSER)
        CopyFromBuild("ScriptedAnalyser.exe", folder, "auCDtect.exe");
    return folder;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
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
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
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
    return std::wstring(path.begin(), path.end());
}
