// See layout.h.
#include "layout.h"

WindowOrigin CentredOrigin(int desktopRight, int desktopBottom)
{
    return WindowOrigin{(desktopRight - MONITOR_WIDTH) / 2, (desktopBottom - MONITOR_HEIGHT) / 2};
}

ColumnWidths ComputeColumnWidths(int clientWidth)
{
    int rest = clientWidth - NUMBER_COLUMN_WIDTH;
    return ColumnWidths{NUMBER_COLUMN_WIDTH, static_cast<int>(rest * 0.8), static_cast<int>(rest * 0.2)};
}

bool LayoutFits(int clientWidth, int clientHeight)
{
    return clientWidth >= NUMBER_COLUMN_WIDTH && clientHeight >= STATUS_BAR_ROOM;
}
