// The runner's side of the monitor link: finding or starting the monitor and
// the messages sent to it during a run.
#pragma once

#include <windows.h>

// Set by WaitForMonitor; every message of the run goes to these two windows.
extern HWND g_monitorWindow;
extern HWND g_mailboxWindow;

// Returns 0 when the monitor's window exists or the monitor was started, or
// the platform's error code of the failed start.
DWORD EnsureMonitor();

// Starts the monitor, found beside the runner or on PATH, with nothing of
// the runner's: no inherited handles, the runner's own folder as working
// folder, outside the runner's job where the job allows it. Returns 0 or the
// platform's error.
DWORD StartMonitorDetached();

bool MonitorWindowExists();

// Looks for the monitor's window up to 11 times, a second apart, and asks it
// for the mailbox control. False when the window never appeared.
bool WaitForMonitor();

// Finds or starts the monitor and waits for its window, one runner at a
// time, so that runners started together start one monitor between them.
bool AttachMonitor();

// Before a run's track start: a run may wait long for the link, and the
// user may have closed the monitor meanwhile. Its messages would go nowhere;
// the run attaches anew instead (finding or starting a monitor). When that
// fails the run goes on without a monitor.
void ReattachIfMonitorGone();

// link_sender.cpp: every message to the monitor goes through these. Each
// waits for the monitor's answer as long as the monitor's thread goes on
// taking messages, however long it is busy. Once the system sees that thread
// hung, the send gives up and returns 0, and so does every later send of the
// run at once: the run goes on without the monitor.
LRESULT SendToMonitor(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_SETTEXT with a copy of the text, which stays valid however the send ends.
void SendTextToMonitor(HWND window, const char* text);
// The same in UTF-16, for texts that must arrive whole whatever the code
// page; a text of more than 1999 units arrives cut.
void SendWideTextToMonitor(HWND window, const wchar_t* text);

// Puts the track's destination path into the mailbox and sends
// LINK_TRACK_START with LINK_TRACK_NAMED, so that the monitor names the
// track after this run and not after whatever the converter's dialog shows.
// A monitor closed since the run attached is found or started anew first.
void SendTrackName(const wchar_t* destinationPath);

void SendProgress(long percent);

// Sends LINK_PROGRESS when a standard-error line is a progress line.
void RelayProgress(const char* line);

// Puts an indented report line into the mailbox and announces it.
void SendReportLine(const char* line);

// Sends LINK_VERDICT when an indented report line holds a verdict phrase;
// returns whether it did.
bool DetectVerdict(const char* line);

void SendNoVerdict();

// A report line of the runner's own, sent in UTF-16 so that a path in it
// reaches the monitor whole, and announced with its length in UTF-16 units.
void SendOwnReportLine(const wchar_t* line);

void SendVerdict(int kind, long probability);
