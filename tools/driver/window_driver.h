// Driving another process's windows as a user would: finding its controls,
// reading their texts, and answering its modal windows (the common save
// dialog, message boxes). Used by the tests and by the demo.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);

// The first descendant of `parent` of that class (and control id, unless
// `id` is negative).
HWND FindChild(HWND parent, const wchar_t* className, int id);
HWND FindChildOfClass(HWND parent, const wchar_t* className);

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

// Waits until the process of `mainWindow` shows a dialog other than those
// already answered, and returns it; null once it shows none and its main
// window has handled a message, that is, the command that opened them is
// done.
HWND AwaitNextDialog(HWND mainWindow, const std::vector<HWND>& answered, DWORD timeoutMs);
