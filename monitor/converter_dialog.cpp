// Finding the converter's progress dialog among the desktop's windows and
// reading the current track's destination path from its lower edit field.
#include "monitor.h"

#include <cwchar>

namespace {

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
    buffer[0] = L'\0';
    LRESULT length = SendMessageW(field, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(buffer));
    return length > 0;
}
