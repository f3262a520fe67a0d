// The menu commands, and the two options held as menu check marks.
#include "monitor.h"

#include "resource.h"

namespace {

void ShowAbout()
{
    // Owned by the main window, which it disables while it is open.
    MessageBoxW(g_mainWindow, L"auCDtect-foobar2000 GUI by Quillmoth", L"About ...", MB_OK);
}

void ShowView(HWND shown, HWND hidden)
{
    // The results table is always switched first, as the menu names it.
    if (shown == g_resultsTable)
    {
        ShowWindow(shown, SW_SHOW);
        ShowWindow(hidden, SW_HIDE);
    }
    else
    {
        ShowWindow(hidden, SW_HIDE);
        ShowWindow(shown, SW_SHOW);
    }
    FocusVisibleView();
}

void ToggleCheckMark(UINT commandId)
{
    UINT mark = IsMenuItemChecked(commandId) ? MF_UNCHECKED : MF_CHECKED;
    CheckMenuItem(GetMenu(g_mainWindow), commandId, MF_BYCOMMAND | mark);
}

} // namespace

UINT QueryMenuState(UINT commandId)
{
    return GetMenuState(GetMenu(g_mainWindow), commandId, MF_BYCOMMAND);
}

bool IsMenuItemChecked(UINT commandId)
{
    // The state carries other bits besides the check mark, MF_HILITE while
    // the pointer rests on the item among them.
    UINT state = QueryMenuState(commandId);
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0;
}

void OnCommand(UINT commandId)
{
    switch (commandId)
    {
    case IDM_ABOUT:
        ShowAbout();
        break;
    case IDM_EXIT:
        DestroyWindow(g_mainWindow);
        break;
    case IDM_VIEW_RESULT:
        ShowView(g_resultsTable, g_logView);
        break;
    case IDM_VIEW_LOG:
        ShowView(g_logView, g_resultsTable);
        break;
    case IDM_SAVE_RESULT:
        SaveResult();
        break;
    case IDM_SAVE_LOG:
        SaveLog();
        break;
    case IDM_FULL_PATH:
        ToggleCheckMark(IDM_FULL_PATH);
        RefreshTrackNames();
        break;
    case IDM_DELETE_FILES:
        ToggleCheckMark(IDM_DELETE_FILES);
        break;
    default:
        break;
    }
}
