// See window_driver.h.
#include "window_driver.h"

#include <algorithm>

namespace {

// Finds and works the windows of another process by enumerating them and exchanging window
// messages. The searches hand a small struct on the caller's stack through LPARAM to a callback,
// which fills in the result before the enumeration returns. Waiting for dialogs is polling:
// WaitForDialogOf and AwaitNextDialog both ask NewDialogOf, which filters what VisibleDialogsOf
// collects. Sent messages hold the caller until the other side handles them, while posted ones
// return at once, and the order of the two matters here.
struct ChildSearch
{
    const wchar_t* className;
    int id;
    HWND found;
};

// Returning FALSE ends the enumeration, so the first match is kept. The class name must match
// exactly, including case.
BOOL CALLBACK MatchChild(HWND child, LPARAM context)
{
    ChildSearch* search = reinterpret_cast<ChildSearch*>(context);
    bool idMatches = search->id < 0 || GetDlgCtrlID(child) == search->id;
    if (ClassName(child) == search->className && idMatches)
    {
        search->found = child;
        return FALSE;
    }
    return TRUE;
}

// Control ids of the common file dialogs.
const int FILE_NAME_COMBO_ID = 0x47c;
const int FILE_NAME_EDIT_ID = 0x480;
const int FILTER_COMBO_ID = 0x470;

struct DialogSearch
{
    DWORD processId;
    std::vector<HWND> found;
};

// Returns TRUE even after a match, so that all of the process's dialogs are gathered. Requiring a
// child window leaves out dialog-class windows without controls.
BOOL CALLBACK CollectProcessDialog(HWND window, LPARAM context)
{
    DialogSearch* search = reinterpret_cast<DialogSearch*>(context);
    if (IsWindowVisible(window) && ProcessIdOf(window) == search->processId && ClassName(window) == L"#32770" &&
        GetWindow(window, GW_CHILD) != nullptr)
        search->found.push_back(window);
    return TRUE;
}

struct StaticSearch
{
    const std::wstring* text;
    bool found;
};

// `text` is borrowed from the caller of HasStaticText, which outlives the enumeration.
BOOL CALLBACK MatchStaticText(HWND child, LPARAM context)
{
    StaticSearch* search = reinterpret_cast<StaticSearch*>(context);
    if (ClassName(child) == L"Static" && WindowText(child) == *search->text)
    {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

std::vector<HWND> VisibleDialogsOf(DWORD processId)
{
    DialogSearch search = {processId, {}};
    EnumWindows(CollectProcessDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The first dialog the process shows that is not among `answered`, once it
// has finished its start-up (it shows before that has ended; a sent message
// is handled once it waits for input); null if there is none.
HWND NewDialogOf(DWORD processId, const std::vector<HWND>& answered)
{
    for (HWND dialog : VisibleDialogsOf(processId))
    {
        if (std::find(answered.begin(), answered.end(), dialog) == answered.end())
        {
            // The pause and the send happen inside one poll, so the callers' time-outs are not
            // tested again until both are over.
            Sleep(200);
            SendMessageW(dialog, WM_NULL, 0, 0);
            return dialog;
        }
    }
    return nullptr;
}

} // namespace

// Sends WM_GETTEXT itself because GetWindowTextW does not fetch the text of a control in another
// process. The extra element holds the terminating null, and the string takes its length from the
// count copied, which leaves that null out.
std::wstring WindowText(HWND window)
{
    LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1);
    LRESULT copied = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return std::wstring(text.data(), static_cast<size_t>(copied));
}

std::wstring ClassName(HWND window)
{
    wchar_t name[256] = L"";
    GetClassNameW(window, name, 256);
    return name;
}

HWND FindChild(HWND parent, const wchar_t* className, int id)
{
    ChildSearch search = {className, id, nullptr};
    EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindChildOfClass(HWND parent, const wchar_t* className)
{
    return FindChild(parent, className, -1);
}

DWORD ProcessIdOf(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

// Polls once even with a time-out of 0. Nothing counts as answered, so a dialog that was already
// open is returned too.
HWND WaitForDialogOf(HWND mainWindow, DWORD timeoutMs)
{
    DWORD processId = ProcessIdOf(mainWindow);
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from 0xFFFFFFF0
    // to 0x10 is 32 ms.
    DWORD start = GetTickCount();
    do
    {
        HWND dialog = NewDialogOf(processId, {});
        if (dialog != nullptr)
            return dialog;
        Sleep(50);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

// The window is tested before the clock, so one already gone or hidden gives true even with a
// time-out of 0.
bool WaitForWindowGone(HWND window, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window))
    {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(50);
    }
    return true;
}

// The field is either a control of the dialog itself or an edit inside a combo box, so both are
// tried; null if neither exists.
HWND FileNameFieldOf(HWND saveDialog)
{
    HWND field = GetDlgItem(saveDialog, FILE_NAME_EDIT_ID);
    if (field != nullptr)
        return field;
    HWND combo = GetDlgItem(saveDialog, FILE_NAME_COMBO_ID);
    return combo != nullptr ? FindChildOfClass(combo, L"Edit") : nullptr;
}

HWND FilterListOf(HWND saveDialog)
{
    return GetDlgItem(saveDialog, FILTER_COMBO_ID);
}

bool HasStaticText(HWND window, const std::wstring& text)
{
    StaticSearch search = {&text, false};
    EnumChildWindows(window, MatchStaticText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Posts the notification a clicked button sends its parent, with the button's handle in lParam;
// the button itself receives nothing.
void PressButton(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Null also comes back when the time runs out, so it does not by itself prove that the command has
// finished.
HWND AwaitNextDialog(HWND mainWindow, const std::vector<HWND>& answered, DWORD timeoutMs)
{
    DWORD processId = ProcessIdOf(mainWindow);
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs)
    {
        HWND dialog = NewDialogOf(processId, answered);
        if (dialog != nullptr)
            return dialog;
        // Between two dialogs there can be a moment with none visible. If a confirmation appears
        // while the message below is waiting, the second look sees it, and the next round returns
        // it.
        if (VisibleDialogsOf(processId).empty())
        {
            // Handled only once the command that showed the dialogs is done.
            SendMessageW(mainWindow, WM_NULL, 0, 0);
            if (VisibleDialogsOf(processId).empty())
                return nullptr;
        }
        Sleep(50);
    }
    return nullptr;
}

// The save dialog is passed as answered, so while it is still closing it is not mistaken for the
// next one.
HWND TypeNameAndSave(HWND mainWindow, HWND saveDialog, const std::wstring& fileName, DWORD timeoutMs)
{
    SetWindowTextW(FileNameFieldOf(saveDialog), fileName.c_str());
    PressButton(saveDialog, IDOK);
    return AwaitNextDialog(mainWindow, {saveDialog}, timeoutMs);
}

bool CloseAndWaitForExit(HWND mainWindow, DWORD timeoutMs)
{
    // Opened before WM_CLOSE is posted, because once the window is gone its process can no longer
    // be looked up from it. If opening fails, the window is still asked to close, but the result
    // is false.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, ProcessIdOf(mainWindow));
    PostMessageW(mainWindow, WM_CLOSE, 0, 0);
    if (process == nullptr)
        return false;
    bool ended = WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}
