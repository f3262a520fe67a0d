// Folders in which a test lays out the runner with the stand-ins it needs,
// and file helpers for what the programs leave there.
#pragma once

#include <string>
#include <vector>

// The folder that holds the test exe and every exe of the build.
std::string BuildFolder();

// What to put beside the runner, under the names the runner looks for.
enum : unsigned
{
    WITH_RECORDING_MONITOR = 1, // RecordingMonitor.exe as TrellvaneG.exe
    WITH_ANALYSER = 2,          // ScriptedAnalyser.exe as auCDtect.exe
    WITH_MONITOR = 4,           // the real TrellvaneG.exe
    WITH_CONVERTER = 8,         // StandInConverter.exe
    WITH_OWN_ANALYSER = 16,     // ScriptedAnalyser.exe as TrellvaneA.exe
};

// A new, empty folder under the temporary folder, holding TrellvaneP.exe and
// what `contents` asks for.
std::string MakeTestFolder(const std::string& name, unsigned contents);

std::string JoinPath(const std::string& folder, const std::string& name);
// A path of the test folders (plain ASCII) as wide text.
std::wstring Wide(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool FileExists(const std::string& path);

// The same for names in any script (paths of any length).
void WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);
// The names in a folder, "." and ".." left out, in the order listed.
std::vector<std::wstring> FolderNames(const std::wstring& folder);
// UTF-8 of UTF-16 text, and back.
std::string Utf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);
// The bytes of UTF-16 little-endian text, as the saved result file holds them.
std::string Utf16Bytes(const std::wstring& text);

// The lines of the recording monitor's record in `folder`.
std::vector<std::string> ReadRecord(const std::string& folder);
