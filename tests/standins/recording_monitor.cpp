// A stand-in for TrellvaneG.exe that records, in order, every link message it
// receives, with its parameters and, at each LINK_LINE_READY, the text in its
// mailbox, and at a LINK_TRACK_START that names its track, the path there.
// Each message is one line of "monitor-record.txt" beside the exe,
// written before the message returns, so the record is complete as soon as
// the sender's call has returned. Its first line is "START <pid>".
//
// "monitor-config.txt" beside the exe may say "window-delay MS" (create the
// window that much later), "no-window" (never create it) or
// "track-start-delay MS" (take that long over each LINK_TRACK_START, without
// taking any message meanwhile, as a busy or hung monitor does).
#include "link/link.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

HANDLE g_record = INVALID_HANDLE_VALUE;
HWND g_mailbox = nullptr;
DWORD g_trackStartDelayMs = 0;

std::wstring BesideExe(const wchar_t* name)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

std::string Utf8(const std::wstring& text)
{
    std::string bytes(4 * text.size() + 1, '\0');
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0],
                                   static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(size > 0 ? size : 0);
    return bytes;
}

// UTF-8, with control characters written as \xHH so that a record line
// stays one line. Text between them is converted as a whole, so that a
// surrogate pair stays one character.
std::string EscapeText(const std::wstring& text)
{
    std::string escaped;
    std::wstring run;
    for (wchar_t unit : text)
    {
        if (unit >= 0x20)
        {
            run += unit;
            continue;
        }
        escaped += Utf8(run);
        run.clear();
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(unit));
        escaped += hex;
    }
    return escaped + Utf8(run);
}

void Record(const std::string& line)
{
    std::string withEnd = line + "\n";
    DWORD written = 0;
    WriteFile(g_record, withEnd.data(), static_cast<DWORD>(withEnd.size()), &written, nullptr);
}

void RecordMessage(const char* name, WPARAM wParam, LPARAM lParam, const std::string& extra = std::string())
{
    char line[128];
    std::snprintf(line, sizeof line, "%s %lld %lld", name, static_cast<long long>(wParam),
                  static_cast<long long>(lParam));
    Record(extra.empty() ? std::string(line) : std::string(line) + " " + extra);
}

std::wstring MailboxText()
{
    int length = GetWindowTextLengthW(g_mailbox);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    int copied = GetWindowTextW(g_mailbox, &text[0], length + 1);
    text.resize(copied > 0 ? copied : 0);
    return text;
}

LRESULT CALLBACK RecorderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case LINK_PROGRESS:
        RecordMessage("PROGRESS", wParam, lParam);
        return 0;
    case LINK_GET_MAILBOX:
        RecordMessage("GET_MAILBOX", wParam, lParam);
        return reinterpret_cast<LRESULT>(g_mailbox);
    case LINK_LINE_READY:
        RecordMessage("LINE_READY", wParam, lParam, "|" + EscapeText(MailboxText()) + "|");
        return 0;
    case LINK_VERDICT:
        RecordMessage("VERDICT", wParam, lParam);
        return 0;
    case LINK_TRACK_START:
        RecordMessage("TRACK_START", wParam, lParam,
                      wParam == LINK_TRACK_NAMED ? "|" + EscapeText(MailboxText()) + "|" : std::string());
        Sleep(g_trackStartDelayMs);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

std::string ReadConfig()
{
    FILE* file = _wfopen(BesideExe(L"monitor-config.txt").c_str(), L"rb");
    if (file == nullptr)
        return std::string();
    char buffer[256] = {};
    std::size_t size = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    return std::string(buffer, size);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    g_record = CreateFileW(BesideExe(L"monitor-record.txt").c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    Record("START " + std::to_string(GetCurrentProcessId()));

    std::string config = ReadConfig();
    if (config.rfind("no-window", 0) == 0)
    {
        Sleep(30000);
        return 0;
    }
    if (config.rfind("track-start-delay ", 0) == 0)
        g_trackStartDelayMs = static_cast<DWORD>(std::atol(config.c_str() + 18));
    if (config.rfind("window-delay ", 0) == 0)
        Sleep(static_cast<DWORD>(std::atol(config.c_str() + 13)));

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = RecorderWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = LINK_MONITOR_CLASS_W;
    RegisterClassExW(&windowClass);
    HWND window = CreateWindowExW(0, LINK_MONITOR_CLASS_W, L"TrellvaneG", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                  nullptr, nullptr, instance, nullptr);
    g_mailbox = CreateWindowExW(0, L"Static", L"", WS_CHILD, 10, 10, 10, 10, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_MAILBOX)), instance, nullptr);
    Record("WINDOW");

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CloseHandle(g_record);
    return 0;
}
