// See fake_dialogs.h.
#include "support/fake_dialogs.h"

namespace {

// MakeDialog numbers its edits from 1 in layout order, so this is the second field of
// MakeConverterDialog. Reordering those fields would change which one is returned.
const int DESTINATION_FIELD_ID = 2;

} // namespace

HWND MakeDialog(const DialogLayout& layout)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND dialog = CreateWindowExW(layout.exStyle, layout.className, layout.title, layout.style, 0, 0, 400, 200, nullptr,
                                  nullptr, instance, nullptr);
    int id = 0;
    for (const FieldLayout& field : layout.fields)
    {
        HWND parent = dialog;
        int top = field.top;
        if (field.nested)
        {
            // The wrapper takes over the field's offset and the edit sits at 0 inside it, so a
            // field with top 40 appears at 40 either way. GetDlgItem on the dialog does not reach
            // such an edit, though it still uses up an id.
            parent = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, field.top, 300, 30, dialog, nullptr,
                                     instance, nullptr);
            top = 0;
        }
        CreateWindowExW(0, L"Edit", field.text, WS_CHILD | WS_VISIBLE, 10, top, 280, 20, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(++id)), instance, nullptr);
    }
    return dialog;
}

HWND MakeConverterDialog()
{
    return MakeDialog({L"#32770", L"Converting", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW,
                       {{10, L"C:\\music\\source.flac", false}, {40, L"", false}}});
}

HWND DestinationFieldOf(HWND converterDialog)
{
    return GetDlgItem(converterDialog, DESTINATION_FIELD_ID);
}
