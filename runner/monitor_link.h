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

bool MonitorWindowExists();

// Looks for the monitor's window up to 11 times, a second apart, and asks it
// for the mailbox control. False when the window never appeared.
bool WaitForMonitor();

// Puts the track's destination path into the mailbox and sends
// LINK_TRACK_START with LINK_TRACK_NAMED, so that the monitor names the
// track after this run and not after whatever the converter's dialog shows.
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
