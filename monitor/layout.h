// Where the monitor's window goes, how large it and its parts are, and how
// wide its table columns are. Every size below is in pixels at 96 DPI and is
// scaled to the DPI of the window it is used in. Window-free arithmetic,
// tested natively as well.
#pragma once

enum : int
{
    BASE_DPI = 96,
    MONITOR_WIDTH = 575,
    MONITOR_HEIGHT = 300,
    STATUS_BAR_ROOM = 20,       // room at the bottom for a status bar not yet placed
    NUMBER_COLUMN_WIDTH = 35,
    NAME_COLUMN_FIRST_WIDTH = 150, // until the first layout
    TYPE_COLUMN_FIRST_WIDTH = 150,
    PROGRESS_GRIP_ROOM = 15,    // right of the progress bar, for the size grip
    PROGRESS_TOP = 3,
    LOG_FONT_POINTS = 9,
};

// A size at 96 DPI scaled to `dpi`, rounded to the nearest pixel (halves up).
int ScaledPixels(int pixels, int dpi);

struct WindowOrigin
{
    int x;
    int y;
};

// The top-left corner that centres the window, at its size for `dpi`, on a
// desktop client area.
WindowOrigin CentredOrigin(int desktopRight, int desktopBottom, int dpi);

struct ColumnWidths
{
    int number;
    int name;
    int type;
};

// Widths of the N, Track name and Type columns for a client width.
ColumnWidths ComputeColumnWidths(int clientWidth, int dpi);

// The room the layout leaves the status bar: its own height (which depends
// on its font and the version of the common controls) once it has one, so
// that the table ends where the bar begins; else the room at 96 DPI scaled.
int StatusBarRoom(int statusBarHeight, int dpi);

// False for a client area too small to lay out (a minimised window).
bool LayoutFits(int clientWidth, int clientHeight, int statusBarRoom, int dpi);
