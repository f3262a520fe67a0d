// See monitor_probe.h.
#include "support/monitor_probe.h"

#include "link/link.h"
#include "support/processes.h"
#include "support/test_folder.h"

#include <commctrl.h>

#include <vector>

// The caller owns the process handle and gives it up through CloseMonitor. The window is null if
// none appeared within 15 seconds.
RunningMonitor StartMonitor(const std::string& folder)
{
    RunningMonitor monitor = {};
    monitor.process = StartProgram(folder, "TrellvaneG.exe", "");
    monitor.window = WaitForMonitorWindow(15000);
    // The window is found as soon as it exists; a sent message is handled
    // only once the monitor has finished making its controls and waits for
    // messages, as the runner's LINK_GET_MAILBOX is.
    if (monitor.window != nullptr)
        SendMessageW(monitor.window, WM_NULL, 0, 0);
    return monitor;
}

namespace {

BOOL CALLBACK CountMonitorWindow(HWND window, LPARAM count)
{
    if (ClassName(window) == LINK_MONITOR_CLASS_W)
        ++*reinterpret_cast<int*>(count);
    return TRUE;
}

} // namespace

int MonitorWindowCount()
{
    int count = 0;
    EnumWindows(CountMonitorWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// Closes the handle and clears it, so a second call does nothing and returns 999. A monitor that
// outlasts the 15 seconds is ended by force with that same code.
DWORD CloseMonitor(RunningMonitor* monitor)
{
    DWORD exitCode = 999;
    if (monitor->process == nullptr)
        return exitCode;
    // Posted rather than sent, so a monitor slow to close cannot hold the caller; the wait below
    // sets the limit.
    PostMessageW(monitor->window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(monitor->process, 15000) != WAIT_OBJECT_0)
        TerminateProcess(monitor->process, 999);
    GetExitCodeProcess(monitor->process, &exitCode);
    CloseHandle(monitor->process);
    monitor->process = nullptr;
    return exitCode;
}

namespace {

// Memory in another process, freed when it goes out of scope.
class RemoteBuffer
{
public:
    // The size is in bytes. The process is found through the window, so any window of the target
    // will do, such as the list view itself.
    RemoteBuffer(HWND window, SIZE_T size)
    {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
        address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~RemoteBuffer()
    {
        // Freeing needs the process handle, so it comes before the close. MEM_RELEASE requires a
        // size of 0 and gives back the whole block.
        VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        CloseHandle(process_);
    }
    char* Address() const { return static_cast<char*>(address_); }
    void Write(SIZE_T offset, const void* data, SIZE_T size)
    {
        WriteProcessMemory(process_, Address() + offset, data, size, nullptr);
    }
    void Read(SIZE_T offset, void* data, SIZE_T size) const
    {
        ReadProcessMemory(process_, Address() + offset, data, size, nullptr);
    }

private:
    HANDLE process_;
    void* address_;
};

// Counted in wchar_t, terminator included: 2048 units take 4096 bytes in the remote block.
const int REMOTE_TEXT_UNITS = 2048;

} // namespace

HWND ResultsTableOf(HWND monitor)
{
    return FindChildOfClass(monitor, L"SysListView32");
}

HWND LogViewOf(HWND monitor)
{
    return FindChildOfClass(monitor, L"Edit");
}

HWND MailboxOf(HWND monitor)
{
    return FindChild(monitor, L"Static", IDC_MAILBOX);
}

HWND ProgressBarOf(HWND monitor)
{
    return FindChildOfClass(monitor, L"msctls_progress32");
}

int RowCount(HWND listView)
{
    return static_cast<int>(SendMessageW(listView, LVM_GETITEMCOUNT, 0, 0));
}

// One remote block holds the LVITEMW at offset 0 and the text straight after it. The structure is
// filled here, copied over, and the list view then writes the text into the second part.
std::wstring CellText(HWND listView, int row, int column)
{
    RemoteBuffer remote(listView, sizeof(LVITEMW) + REMOTE_TEXT_UNITS * sizeof(wchar_t));
    LVITEMW item = {};
    item.iSubItem = column;
    // This address means something only in the monitor's process. It must not be dereferenced
    // here; the text comes back through Read.
    item.pszText = reinterpret_cast<wchar_t*>(remote.Address() + sizeof(LVITEMW));
    item.cchTextMax = REMOTE_TEXT_UNITS;
    remote.Write(0, &item, sizeof item);
    // The row travels in WPARAM, while the column was set in iSubItem. The result is the text's
    // length without its terminator, which sizes the string below.
    LRESULT length = SendMessageW(listView, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote.Address()));
    std::wstring text(static_cast<size_t>(length), L'\0');
    remote.Read(sizeof(LVITEMW), &text[0], text.size() * sizeof(wchar_t));
    return text;
}

std::wstring ColumnHeading(HWND listView, int column)
{
    RemoteBuffer remote(listView, sizeof(LVCOLUMNW) + REMOTE_TEXT_UNITS * sizeof(wchar_t));
    LVCOLUMNW heading = {};
    heading.mask = LVCF_TEXT;
    heading.pszText = reinterpret_cast<wchar_t*>(remote.Address() + sizeof(LVCOLUMNW));
    heading.cchTextMax = REMOTE_TEXT_UNITS;
    remote.Write(0, &heading, sizeof heading);
    if (!SendMessageW(listView, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(remote.Address())))
        return L"<none>";
    std::vector<wchar_t> text(REMOTE_TEXT_UNITS);
    remote.Read(sizeof(LVCOLUMNW), text.data(), text.size() * sizeof(wchar_t));
    // This message reports success but no length, so the text is taken up to its first null; the
    // last unit is forced to null to bound that search.
    text.back() = L'\0';
    return text.data();
}

void SendLine(HWND monitor, const std::string& ansiLine)
{
    // The system carries WM_SETTEXT's string across processes itself, so no remote buffer is
    // needed. Sending returns only after the mailbox has handled it, so the text is in place
    // before the monitor is told to read it.
    SendMessageA(MailboxOf(monitor), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(ansiLine.c_str()));
    SendMessageA(monitor, LINK_LINE_READY, 0, static_cast<LPARAM>(ansiLine.size()));
}

void SelectRows(HWND listView, const std::vector<int>& rows)
{
    RemoteBuffer remote(listView, sizeof(LVITEMW));
    LVITEMW item = {};
    // The mask limits the change to the selected bit, leaving the focus and other states of each
    // row as they were.
    item.stateMask = LVIS_SELECTED;
    item.state = 0;
    remote.Write(0, &item, sizeof item);
    // Index -1 addresses every row, so the old selection is cleared first. An empty `rows`
    // therefore leaves nothing selected.
    SendMessageW(listView, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(remote.Address()));
    item.state = LVIS_SELECTED;
    // The remote copy does not follow the local one, so the changed state must be written again
    // before the rows are selected.
    remote.Write(0, &item, sizeof item);
    for (int row : rows)
        SendMessageW(listView, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote.Address()));
}

RECT RowScreenRect(HWND listView, int row)
{
    RemoteBuffer remote(listView, sizeof(RECT));
    RECT rect = {};
    // LVM_GETITEMRECT reads the wanted part of the row from `left` and then overwrites the whole
    // rectangle with the answer, so the block is written first and read back after.
    rect.left = LVIR_BOUNDS;
    remote.Write(0, &rect, sizeof rect);
    SendMessageW(listView, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote.Address()));
    remote.Read(0, &rect, sizeof rect);
    // The RECT is treated as two points, top left and bottom right; a null target window means the
    // screen.
    MapWindowPoints(listView, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}
