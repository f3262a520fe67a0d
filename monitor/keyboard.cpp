// The keyboard: the view on show has the focus, and in the results table
// Ctrl+A selects every row and Ctrl+C copies the selected ones. The log view
// is an edit control and keeps its own keys.
#include "monitor.h"

void FocusVisibleView()
{
    if (g_resultsTable == nullptr || g_logView == nullptr)
        return; // not made yet
    SetFocus(IsWindowVisible(g_logView) ? g_logView : g_resultsTable);
}

void OnResultsTableKey(WORD key)
{
    bool control = GetKeyState(VK_CONTROL) < 0;
    bool other = GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0;
    if (!control || other)
        return;
    if (key == 'A')
        SelectAllRows();
    else if (key == 'C')
        CopySelectedRows();
}
