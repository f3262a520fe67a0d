// Looking into a running monitor from another process: its child windows,
// their texts, and the cells of its list view (read through memory taken in
// the monitor's process, since list-view messages carry pointers).
#pragma once

#include "window_driver.h"

#include <windows.h>

#include <string>
#include <vector>

struct RunningMonitor
{
    HANDLE process;
    HWND window;
};

// Starts TrellvaneG.exe from `folder` and waits for its window.
RunningMonitor StartMonitor(const std::string& folder);

// Closes the monitor with WM_CLOSE and returns its exit code.
DWORD CloseMonitor(RunningMonitor* monitor);

// How many windows of the monitor's class the desktop holds.
int MonitorWindowCount();

HWND ResultsTableOf(HWND monitor);
HWND LogViewOf(HWND monitor);
HWND MailboxOf(HWND monitor);
HWND ProgressBarOf(HWND monitor);

int RowCount(HWND listView);
std::wstring CellText(HWND listView, int row, int column);
std::wstring ColumnHeading(HWND listView, int column);

// Sends a report line to the monitor as the runner does: into the mailbox,
// then LINK_LINE_READY with its length in bytes.
void SendLine(HWND monitor, const std::string& ansiLine);

// Selects exactly the given rows of a list view in another process.
void SelectRows(HWND listView, const std::vector<int>& rows);

// The rectangle of a row, in screen coordinates.
RECT RowScreenRect(HWND listView, int row);
