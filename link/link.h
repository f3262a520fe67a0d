// The contract between the runner (TrellvaneP) and the monitor (TrellvaneG).
// Both programs compile this header; it holds names and numbers only, so it
// needs no windows.h and can be used by window-free code and host tests too.
#pragma once

// Private window messages, all sent by the runner to the monitor's main window.
enum : unsigned
{
    LINK_PROGRESS = 0x8001,    // lParam: percent done
    LINK_GET_MAILBOX = 0x8002, // result: the mailbox control's handle
    LINK_LINE_READY = 0x8003,  // lParam: byte length of the line in the mailbox
    LINK_VERDICT = 0x8004,     // wParam: VERDICT_ kind, lParam: probability
    LINK_TRACK_START = 0x8005, // wParam: LINK_TRACK_ names where the track's path is
};

// The wParam of LINK_TRACK_START. With several tracks converted at once the
// converter's dialog cannot tell which of them a run belongs to, so the
// runner names its own track: it puts the destination path into the mailbox
// (as UTF-16, so any path arrives whole) right before the message.
enum : unsigned
{
    LINK_TRACK_UNNAMED = 0, // the monitor reads the path from the converter's dialog
    LINK_TRACK_NAMED = 1,   // the path is in the mailbox
};

// Verdict kinds, the wParam of LINK_VERDICT.
enum : int
{
    VERDICT_CDDA = 1,
    VERDICT_MPEG = 2,
    VERDICT_UNQUALIFIED = 3,
    VERDICT_NONE = 4,
};

// The hidden Static child of the monitor that carries each report line.
enum : int
{
    IDC_MAILBOX = 501,
};

#define LINK_MONITOR_CLASS_A "TRELLVANEG"
#define LINK_MONITOR_CLASS_W L"TRELLVANEG"
#define LINK_MONITOR_EXE_A "TrellvaneG.exe"
#define LINK_MONITOR_EXE_W L"TrellvaneG.exe"

// Both programs keep paths, lines and cells in fixed buffers of this size,
// terminator included.
enum : unsigned
{
    LINK_TEXT_CAPACITY = 1000,
};
