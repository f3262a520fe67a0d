// Resource, menu command and control ids of the monitor, in their families.
// Also read by the resource compiler, so it holds nothing but #defines.
#pragma once

#define IDR_MAIN_MENU 109
#define IDR_MAIN_ICON 110

#define IDM_ABOUT 104
#define IDM_EXIT 105
#define IDM_VIEW_RESULT 32773
#define IDM_VIEW_LOG 32774
#define IDM_SAVE_RESULT 32775
#define IDM_SAVE_LOG 32776
#define IDM_FULL_PATH 32777
#define IDM_DELETE_FILES 32778

#define IDC_STATUS 500
