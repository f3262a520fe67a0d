// The monitor's process-wide handles and the routines its files share.
// The handles are set once while the main window is made and never change.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "cell_text.h"

extern HINSTANCE g_instance;
extern HWND g_mainWindow;
extern HWND g_resultsTable;
extern HWND g_statusBar;
extern HWND g_progressBar;
extern HWND g_logView;
extern HWND g_mailbox;

// The item data of a result row whose track start read no path.
enum : LPARAM
{
    NO_TRACK_ENTRY = -1,
};

// main_window.cpp
void RegisterMonitorClass(HINSTANCE instance);
bool CreateMonitorWindow(HINSTANCE instance, int showCommand);
LRESULT CALLBACK MonitorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// dpi.cpp
int SystemDpi();
int TakeWindowDpi(HWND window);
int CurrentDpi();
void ApplyFontsForDpi(int dpi);
void OnDpiChanged(WPARAM wParam, LPARAM lParam);

// results_table.cpp
void CreateResultsTable(HWND parent);
void LayoutResultsTable(int width, int height);
// `track` is the row's item data: its track's register index, or
// NO_TRACK_ENTRY.
void AddResultRow(const wchar_t* name, const wchar_t* type, LPARAM track);
int ResultRowCount();
LPARAM ResultRowTrack(int row);
void SetResultCellText(int row, int column, const wchar_t* text);
int ReadResultCell(int row, int column, wchar_t* buffer, int capacity);

// table_notifications.cpp
LRESULT OnNotify(const NMHDR* header);

// keyboard.cpp
void FocusVisibleView();
void OnResultsTableKey(WORD key);

// clipboard_copy.cpp
void SelectAllRows();
void CopySelectedRows();

// row_colours.cpp
LRESULT OnResultsTableCustomDraw(NMLVCUSTOMDRAW* draw);

// commands.cpp
UINT QueryMenuState(UINT commandId);
bool IsMenuItemChecked(UINT commandId);
void OnCommand(UINT commandId);

// link_handlers.cpp
void AppendWindowText(HWND window, const wchar_t* text);
void OnProgress(LPARAM lParam);
void OnLineReady(LPARAM lParam);

// converter_dialog.cpp
bool ReadConverterDestination(wchar_t* buffer, int capacity);
bool HasConverterDialogStyle(HWND window);
HWND LowerOfTwoWindows(HWND first, HWND second);

// track_state.cpp
int TrackRegisterCount();
// wParam of LINK_TRACK_START: whether the runner put the path in the mailbox.
void OnTrackStart(WPARAM wParam);
// Adds the row of the run whose track start came last, if it has none yet.
void OnVerdict(WPARAM wParam, LPARAM lParam);
// The title names the track under way, or none.
void ShowTrackInTitle(const wchar_t* path);
void ShowNoTrackInTitle();
// Names each row after its own track, as View Full Path asks.
void RefreshTrackNames();
// Deletes the registered report files if Delete Files is checked; only the
// first call does anything.
void DeleteRegisteredFiles();
void ReleaseTrackRegister();

// report_deletion.cpp
// Deletes a registered file if it has the report form and no one else has
// it open for writing; a relative path is left alone.
void DeleteReportFile(const wchar_t* path);
// The file opened with delete access, sharing reading only, and found to
// have the report form; INVALID_HANDLE_VALUE otherwise. `usablePath` is
// ready for the file calls.
HANDLE OpenReportForDeletion(const wchar_t* usablePath);
// Deletes the file through its handle and closes the handle.
bool DeleteThroughHandle(HANDLE file);

// export.cpp
void SaveResult();
void SaveLog();
