// Finding the converter's progress dialog among the desktop's windows and
// reading the current track's destination path from its lower edit field.
#include "monitor.h"

#include <cwchar>

namespace {

enum : UINT
{
    // How long the converter's window thread may take to give the path. A
    // converter that does not answer in that time is hung, and its dialog
    // counts as not found: the monitor, and every runner waiting on it, must
    // not hang with it.
    CONVERTER_READ_TIMEOUT_MS = 2000,
};

struct ConverterDialogSearch
{
    HWND dialog;
    HWND firstEdit;
    HWND secondEdit;
    int editCount;
};

bool HasClassName(HWND window, const wchar_t* expected)
{
    wchar_t name[MONITOR_TEXT_CAPACITY];
    if (GetClassNameW(window, name, MONITOR_TEXT_CAPACITY) == 0)
        return false;
    return std::wcscmp(name, expected) == 0;
}

bool IsConverterDialog(HWND window)
{
    if (!HasClassName(window, L"#32770"))
        return false;
    wchar_t title[MONITOR_TEXT_CAPACITY] = L"";
    GetWindowTextW(window, title, MONITOR_TEXT_CAPACITY);
    return std::wcsstr(title, L"Converting") != nullptr && HasConverterDialogStyle(window);
}

BOOL CALLBACK MatchConverterDialog(HWND window, LPARAM context)
{
    if (!IsConverterDialog(window))
        return TRUE;
    reinterpret_cast<ConverterDialogSearch*>(context)->dialog = window;
    return FALSE;
}

BOOL CALLBACK CountEditField(HWND window, LPARAM context)
{
    ConverterDialogSearch* search = reinterpret_cast<ConverterDialogSearch*>(context);
    if (HasClassName(window, L"Edit"))
    {
        ++search->editCount;
        if (search->editCount == 1)
            search->firstEdit = window;
        else if (search->editCount == 2)
            search->secondEdit = window;
    }
    return TRUE;
}

// The text of a window of another program, or false when it has none or its
// thread does not answer in time.
bool ReadFieldText(HWND field, wchar_t* buffer, int capacity)
{
    buffer[0] = L'\0';
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(field, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(buffer),
                             SMTO_NORMAL | SMTO_ABORTIFHUNG, CONVERTER_READ_TIMEOUT_MS, &length))
    {
        buffer[0] = L'\0';
        return false;
    }
    return length > 0;
}

} // namespace

bool HasConverterDialogStyle(HWND window)
{
    WINDOWINFO info = {};
    info.cbSize = sizeof info;
    // A window that vanished during the search is not the dialog.
    if (!GetWindowInfo(window, &info))
        return false;
    return (info.dwStyle & WS_POPUP) != 0 && (info.dwExStyle & WS_EX_TOOLWINDOW) != 0;
}

HWND LowerOfTwoWindows(HWND first, HWND second)
{
    RECT firstRect = {}, secondRect = {};
    GetWindowRect(first, &firstRect);
    GetWindowRect(second, &secondRect);
    return firstRect.top > secondRect.top ? first : second;
}

bool ReadConverterDestination(wchar_t* buffer, int capacity)
{
    ConverterDialogSearch search = {};
    EnumWindows(MatchConverterDialog, reinterpret_cast<LPARAM>(&search));
    if (search.dialog == nullptr)
        return false;
    EnumChildWindows(search.dialog, CountEditField, reinterpret_cast<LPARAM>(&search));
    if (search.editCount != 2)
        return false;
    HWND field = LowerOfTwoWindows(search.firstEdit, search.secondEdit);
    return ReadFieldText(field, buffer, capacity);
}
