// What the results table tells its parent: keys pressed in it and the
// drawing of its rows.
#include "monitor.h"

LRESULT OnNotify(const NMHDR* header)
{
    if (header->hwndFrom != g_resultsTable)
        return 0;
    switch (header->code)
    {
    case LVN_KEYDOWN:
        OnResultsTableKey(reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey);
        return 0;
    case NM_CUSTOMDRAW:
        // The table hands over a structure of its own to fill in.
        return OnResultsTableCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(header)));
    default:
        return 0;
    }
}
