// A small program for the end-to-end tests of the host layer, written as any program of ours.
//
//   peer.exe [-class NAME]                  shows a window; WM_COMMAND writes its id to
//                                           \peer-marker.txt; WM_USER+5 answers wParam * 2
//   peer.exe -echo ...                      writes its command line to \peer-marker.txt (UTF-16)
//   peer.exe -find NAME [-timeout MS]       finds that window in another process (looking for
//                                           MS milliseconds, 10000 by default), posts it
//                                           WM_COMMAND 1234, waits for the marker, checks a sent
//                                           answer and ends it with a sent WM_CLOSE
// Exit code 0 when everything went as expected.
#include "win32.h"

namespace {

const UINT WM_PEER_DOUBLE = WM_USER + 5;
const WPARAM PEER_COMMAND = 1234;
const WCHAR MARKER[] = TEXT("\\peer-marker.txt");

HFONT peerFont = nullptr;

// The word after option in the command line, or an empty text.
void OptionValue(const WCHAR* commandLine, const WCHAR* option, WCHAR (&value)[64]) {
    value[0] = 0;
    const WCHAR* at = wcsstr(commandLine, option);
    if (!at) return;
    at += wcslen(option);
    while (*at == ' ') ++at;
    size_t n = 0;
    while (at[n] && at[n] != ' ' && n + 1 < 64) {
        value[n] = at[n];
        ++n;
    }
    value[n] = 0;
}

void WriteMarker(WPARAM id) {
    HANDLE file = CreateFileW(MARKER, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    char text[16];
    int n = 0;
    char digits[16];
    int d = 0;
    do {
        digits[d++] = static_cast<char>('0' + id % 10);
        id /= 10;
    } while (id && d < 15);
    while (d) text[n++] = digits[--d];
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(n), &written, nullptr);
    CloseHandle(file);
}

bool MarkerExists() { return GetFileAttributesW(MARKER) != INVALID_FILE_ATTRIBUTES; }

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    RECT r{left, top, right, bottom};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

LRESULT OnPaint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    // Three bands and a word, easy to find again in a capture.
    Fill(dc, 0, 0, client.right, client.bottom, RGB(255, 255, 255));
    Fill(dc, 10, 10, client.right - 10, 60, RGB(200, 30, 30));
    Fill(dc, 10, 70, client.right - 10, 120, RGB(30, 160, 60));
    Fill(dc, 10, 130, client.right - 10, 180, RGB(30, 60, 200));
    if (peerFont) {
        HGDIOBJ old = SelectObject(dc, peerFont);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        SetTextAlign(dc, TA_CENTER | TA_TOP);
        const WCHAR text[] = TEXT("Peer");
        ExtTextOutW(dc, client.right / 2, 190, 0, nullptr, text, 4, nullptr);
        SelectObject(dc, old);
    }
    EndPaint(window, &paint);
    return 0;
}

LRESULT CALLBACK PeerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        return OnPaint(window);
    case WM_COMMAND:
        WriteMarker(wParam);
        return 0;
    case WM_PEER_DOUBLE:
        return static_cast<LRESULT>(wParam * 2);
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

int RunWindow(HINSTANCE instance, const WCHAR* className, int showCommand) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PeerProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = className;
    if (!RegisterClassW(&wc)) return 3;
    HWND window = CreateWindowExW(0, className, TEXT("Peer"), WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!IsWindow(window)) return 4;
    LOGFONTW font{};
    font.lfHeight = 20;
    font.lfWeight = FW_SEMIBOLD;
    font.lfQuality = CLEARTYPE_QUALITY;
    CopyText(font.lfFaceName, TEXT("Tahoma"));
    peerFont = CreateFontIndirectW(&font);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

int Find(const WCHAR* className, DWORD timeoutMs) {
    // The other process may still be starting.
    HWND other = nullptr;
    for (DWORD looked = 0; !other; looked += 50) {
        other = FindWindowW(className, nullptr);
        if (!other && looked >= timeoutMs) break;
        if (!other) Sleep(50);
    }
    if (!other) return 10;
    if (!IsWindow(other)) return 11;
    // Messages that carry pointers stay in their process.
    if (PostMessageW(other, WM_CREATE, 0, 0)) return 17;
    if (!PostMessageW(other, WM_COMMAND, PEER_COMMAND, 0)) return 12;
    // A sent message would come before the posted one; wait until the command was handled.
    for (int i = 0; i < 200 && !MarkerExists(); ++i) Sleep(50);
    if (!MarkerExists()) return 13;
    if (SendMessageW(other, WM_PEER_DOUBLE, 21, 0) != 42) return 14;
    if (!SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(other) | 1))) return 15;
    SendMessageW(other, WM_CLOSE, 0, 0);
    // The window is gone once WM_CLOSE has been answered.
    if (IsWindow(other)) return 16;
    return 0;
}

}  // namespace

void EchoCommandLine(const WCHAR* commandLine) {
    HANDLE file = CreateFileW(MARKER, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, commandLine, static_cast<DWORD>(wcslen(commandLine) * sizeof(WCHAR)), &written, nullptr);
    CloseHandle(file);
}

int wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
    if (wcsncmp(commandLine, TEXT("-echo"), 5) == 0) {
        EchoCommandLine(commandLine);
        return 0;
    }
    WCHAR value[64];
    OptionValue(commandLine, TEXT("-find"), value);
    if (value[0]) {
        WCHAR timeout[64];
        OptionValue(commandLine, TEXT("-timeout"), timeout);
        return Find(value, timeout[0] ? static_cast<DWORD>(_wtol(timeout)) : 10000);
    }
    OptionValue(commandLine, TEXT("-class"), value);
    return RunWindow(instance, value[0] ? value : TEXT("TarvelPeer"), showCommand);
}
