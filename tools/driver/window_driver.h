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

// A dialog-class window that the process of `mainWindow` shows (a window
// with controls), once it is ready for input; null after the time-out.
HWND WaitForDialogOf(HWND mainWindow, DWORD timeoutMs);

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

// Closes the window as the user does (WM_CLOSE) and waits for its process
// to end; false if it has not ended within the time-out.
bool CloseAndWaitForExit(HWND mainWindow, DWORD timeoutMs);

// Types the name into the save dialog and presses Save; returns what the
// process of `mainWindow` shows next (a confirmation, an error box), or
// null once the command that opened the dialog is done.
HWND TypeNameAndSave(HWND mainWindow, HWND saveDialog, const std::wstring& fileName, DWORD timeoutMs);

// Waits until the process of `mainWindow` shows a dialog other than those
// already answered, and returns it; null once it shows none and its main
// window has handled a message, that is, the command that opened them is
// done.
HWND AwaitNextDialog(HWND mainWindow, const std::vector<HWND>& answered, DWORD timeoutMs);
