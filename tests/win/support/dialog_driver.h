// Driving another process's modal windows as a user would: the common save
// dialog and message boxes, found among that process's top-level windows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

DWORD ProcessIdOf(HWND window);

// The visible dialog-class windows of the process that have controls.
std::vector<HWND> VisibleDialogsOf(DWORD processId);

// Lets a dialog that has just appeared finish its start-up.
void SettleDialog(HWND dialog);

// A visible dialog-class window of the process other than `other`, once it
// has its controls; null after the time-out.
HWND WaitForProcessDialog(DWORD processId, HWND other, DWORD timeoutMs);

// Whether the window is gone (or hidden) within the time-out.
bool WaitForWindowGone(HWND window, DWORD timeoutMs);

// The file name field of the common save dialog, and the filter list.
HWND FileNameFieldOf(HWND saveDialog);
HWND FilterListOf(HWND saveDialog);

// Whether a static text of the window reads `text` exactly, as a message
// box's does.
bool HasStaticText(HWND window, const std::wstring& text);

// Clicks a button by posting its command, so that a modal window it opens
// does not hold the caller.
void PressButton(HWND dialog, int id);
