// Starting the programs under test and ending what a test left running.
#pragma once

#include <windows.h>

#include <string>

struct ProcessResult
{
    DWORD exitCode;
    DWORD elapsedMs;
    bool finished;
};

// Starts `exe` in `folder` (also its current folder) with the argument text,
// and returns without waiting. The caller closes the handle.
HANDLE StartProgram(const std::string& folder, const std::string& exe, const std::string& arguments);

// The same with a command line in UTF-16, for names in any script; the
// program runs in `workingFolder` (its own folder when empty).
HANDLE StartProgramWide(const std::wstring& folder, const std::wstring& exe, const std::wstring& arguments,
                        const std::wstring& workingFolder = std::wstring());

// Waits for a started program, up to `timeoutMs`, and kills it after that.
ProcessResult WaitForProgram(HANDLE process, DWORD startTick, DWORD timeoutMs);

// Runs TrellvaneP.exe in `folder` to its end.
ProcessResult RunRunner(const std::string& folder, const std::string& arguments, DWORD timeoutMs = 60000);
ProcessResult RunRunnerWide(const std::string& folder, const std::wstring& arguments,
                            const std::wstring& workingFolder = std::wstring(), DWORD timeoutMs = 60000);

// Waits until a window of the monitor's class exists; null after the time-out.
HWND WaitForMonitorWindow(DWORD timeoutMs);

// Closes every window of the monitor's class and waits for its process.
void CloseMonitors();

std::string Quoted(const std::string& text);
std::wstring Quoted(const std::wstring& text);

// Ends the process with this id if it runs the program at `image` (its
// full path).
void EndProcessById(DWORD processId, const std::wstring& image);
