// See layout.h.
#include "layout.h"

int ScaledPixels(int pixels, int dpi)
{
    // Widening before the multiplication keeps the product from overflowing int. 35 pixels at 144
    // DPI give 5040, plus 48 is 5088, and dividing by 96 yields 53.
    long long scaled = static_cast<long long>(pixels) * dpi;
    long long half = BASE_DPI / 2;
    // Rounds halves away from zero, as the platform's MulDiv does.
    return static_cast<int>(scaled >= 0 ? (scaled + half) / BASE_DPI : -((-scaled + half) / BASE_DPI));
}

WindowOrigin CentredOrigin(int desktopRight, int desktopBottom, int dpi)
{
    // Negative when the scaled window is larger than the desktop.
    return WindowOrigin{(desktopRight - ScaledPixels(MONITOR_WIDTH, dpi)) / 2,
                        (desktopBottom - ScaledPixels(MONITOR_HEIGHT, dpi)) / 2};
}

ColumnWidths ComputeColumnWidths(int clientWidth, int dpi)
{
    int number = ScaledPixels(NUMBER_COLUMN_WIDTH, dpi);
    int rest = clientWidth - number;
    // Both shares truncate, so they can fall short of the rest: 467 splits into 373 and 93.
    return ColumnWidths{number, static_cast<int>(rest * 0.8), static_cast<int>(rest * 0.2)};
}

int StatusBarRoom(int statusBarHeight, int dpi)
{
    return statusBarHeight > 0 ? statusBarHeight : ScaledPixels(STATUS_BAR_ROOM, dpi);
}

bool LayoutFits(int clientWidth, int clientHeight, int statusBarRoom, int dpi)
{
    // Equality passes, leaving zero but never negative space for the table.
    return clientWidth >= ScaledPixels(NUMBER_COLUMN_WIDTH, dpi) && clientHeight >= statusBarRoom;
}
