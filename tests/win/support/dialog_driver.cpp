// See dialog_driver.h.
#include "support/dialog_driver.h"

#include "support/monitor_probe.h"

namespace {

// Control ids of the common file dialogs.
const int FILE_NAME_COMBO_ID = 0x47c;
const int FILE_NAME_EDIT_ID = 0x480;
const int FILTER_COMBO_ID = 0x470;

struct DialogSearch
{
    DWORD processId;
    std::vector<HWND> found;
};

// Returning TRUE even after a match keeps EnumWindows going, so the vector behind `context`
// gathers every matching window, in top-to-bottom order.
BOOL CALLBACK CollectProcessDialog(HWND window, LPARAM context)
{
    DialogSearch* search = reinterpret_cast<DialogSearch*>(context);
    // A dialog caught before its first child exists is passed over here; WaitForProcessDialog
    // meets it again on a later poll.
    if (IsWindowVisible(window) && ProcessIdOf(window) == search->processId && ClassName(window) == L"#32770" &&
        GetWindow(window, GW_CHILD) != nullptr)
        search->found.push_back(window);
    return TRUE;
}

struct StaticSearch
{
    // Borrowed from the caller of HasStaticText. EnumChildWindows finishes before that call
    // returns, so the pointer stays valid throughout.
    const std::wstring* text;
    bool found;
};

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

} // namespace

DWORD ProcessIdOf(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

std::vector<HWND> VisibleDialogsOf(DWORD processId)
{
    DialogSearch search = {processId, {}};
    EnumWindows(CollectProcessDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void SettleDialog(HWND dialog)
{
    // The window shows before its own start-up has ended; a sent message is
    // handled once it waits for input.
    Sleep(200);
    SendMessageW(dialog, WM_NULL, 0, 0);
}

HWND WaitForProcessDialog(DWORD processId, HWND other, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    // The test comes last, so a time-out of 0 still looks once. The unsigned subtraction survives
    // the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    do
    {
        for (HWND dialog : VisibleDialogsOf(processId))
        {
            if (dialog != other)
            {
                SettleDialog(dialog);
                return dialog;
            }
        }
        Sleep(50);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

bool WaitForWindowGone(HWND window, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    // The window is tested before the clock, so one already hidden or destroyed gives true even
    // with a time-out of 0.
    while (IsWindow(window) && IsWindowVisible(window))
    {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(50);
    }
    return true;
}

HWND FileNameFieldOf(HWND saveDialog)
{
    HWND field = GetDlgItem(saveDialog, FILE_NAME_EDIT_ID);
    if (field != nullptr)
        return field;
    // GetDlgItem sees direct children only. Where the edit is not one under its own id, it is
    // looked for inside the combo box.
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

void PressButton(HWND dialog, int id)
{
    // The message has the form a real button's notification takes: id in the low word, BN_CLICKED
    // (0) in the high word, the button's handle in LPARAM.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
