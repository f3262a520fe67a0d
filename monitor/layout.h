// Where the monitor's window goes and how wide its table columns are.
// Window-free arithmetic, tested natively as well.
#pragma once

enum : int
{
    MONITOR_WIDTH = 575,
    MONITOR_HEIGHT = 300,
    STATUS_BAR_ROOM = 20,       // bottom of the client area left to the status bar
    NUMBER_COLUMN_WIDTH = 35,
    PROGRESS_GRIP_ROOM = 15,    // right of the progress bar, for the size grip
    PROGRESS_TOP = 3,
};

struct WindowOrigin
{
    int x;
    int y;
};

// The top-left corner that centres the window on a desktop client area.
WindowOrigin CentredOrigin(int desktopRight, int desktopBottom);

struct ColumnWidths
{
    int number;
    int name;
    int type;
};

// Widths of the N, Track name and Type columns for a client width.
ColumnWidths ComputeColumnWidths(int clientWidth);

// False for a client area too small to lay out (a minimised window).
bool LayoutFits(int clientWidth, int clientHeight);
