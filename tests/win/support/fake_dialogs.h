// Top-level windows made by a test in its own process to stand for the
// converter's progress dialog (or for windows that only look like it). The
// test answers the monitor's WM_GETTEXT while it waits in its own
// SendMessage, so no message loop is needed.
#pragma once

#include <windows.h>

#include <vector>

struct FieldLayout
{
    int top;
    const wchar_t* text;
    bool nested; // inside a child Static rather than the window itself
};

struct DialogLayout
{
    const wchar_t* className;
    const wchar_t* title;
    DWORD style;
    DWORD exStyle;
    std::vector<FieldLayout> fields;
};

HWND MakeDialog(const DialogLayout& layout);

// A dialog as the converter shows it: source field above, destination below.
HWND MakeConverterDialog();
// Its lower field, where the test writes each track's destination.
HWND DestinationFieldOf(HWND converterDialog);
