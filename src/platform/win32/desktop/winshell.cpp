// The main window on Win32: one top-level window whose whole client area
// shows the surface 1:1 through a DIB section, the About entry, the options
// and the line's commands in its system menu, and window messages passed to the drawing
// window's handlers. The drawing window speaks Windows' own event values, so
// mouse and key messages pass nearly as they come; characters arrive in
// UTF-16 and go on as the GBK bytes the keyboard mapping gives elsewhere.
//
// Threads: every window call happens on the window thread (the one that runs
// winrun). Other threads reach this file only through present(), which then
// posts a message instead of painting.
#include "platform/win32/desktop/winshell.h"
#include "app/context.h"
#include "app/keys.h"
#include "app/presenter.h"
#include "base/uilock.h"
#include "draw/damage.h"
#include "platform/win32/desktop/windesktop.h"
#include "platform/win32/winerr.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <windows.h>
#include <windowsx.h>
#include <shellapi.h>

namespace {
constexpr int initialwidth = 850;    // 567 x 356 dialog units at 96 dpi
constexpr int initialheight = 578;
constexpr UINT repaintms = 100;
constexpr UINT_PTR repainttimer = 1;
constexpr UINT_PTR pacetimer = 2;
// The pressed look of a button stays this long on screen.
constexpr int pressedholdms = 80;
constexpr UINT wmpaintsoon = WM_APP + 1;
// System-menu commands: below 0xF000 and with the low four bits clear.
constexpr UINT idabout = 0x0010;
constexpr UINT idoption = 0x0100;   // + 0x10 per option
constexpr UINT idchooseport = 0x0200;
constexpr UINT iddtr = 0x0210;
constexpr UINT idrts = 0x0220;
constexpr UINT idreset = 0x0230;
constexpr UINT idbreak = 0x0240;

HWND toplevel = nullptr;
const char* programversion = "";

std::atomic<HWND> paintwindow{nullptr};  // the window, for the other threads
// Other threads' presentations wake the window thread once per showing and
// are shown when the pace says; it is reset under the ui lock just before
// the changes are taken, so a presentation drawn after that wakes it again
// and is not lost.
presenter show;

// The DIB section the surface is copied into for the blit, and its memory DC.
HDC memdc = nullptr;
HBITMAP dib = nullptr;
HGDIOBJ olddib = nullptr;
void* dibbits = nullptr;
int dibwidth = 0, dibheight = 0;

int wheelrest = 0;   // wheel turned by less than a whole notch, not yet passed on

struct optionitem {
    optionkind kind;
    const wchar_t* label;
};
const optionitem optionitems[] = {
    {optionkind::log, L"接收记录到文件(&L)"},
    {optionkind::timestamps, L"时间戳(&T)"},
    {optionkind::hex, L"十六进制显示(&H)"},
    {optionkind::hexsend, L"十六进制发送(&X)"},
};
constexpr int optioncount = int(sizeof optionitems / sizeof optionitems[0]);

bool fitdib(HDC dc, int w, int h) {
    if (dib && dibwidth == w && dibheight == h) return true;
    if (!memdc) memdc = CreateCompatibleDC(dc);
    if (!memdc) return false;
    if (dib) {
        SelectObject(memdc, olddib);
        DeleteObject(dib);
        dib = nullptr;
    }
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;   // top row first, as the surface
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &dibbits, nullptr, 0);
    if (!dib) return false;
    olddib = SelectObject(memdc, dib);
    dibwidth = w;
    dibheight = h;
    return true;
}

// The DIB holds the picture as the window last showed it (or is about to
// show it): every blit copies from it, never from the surface itself, so
// what reaches the screen is always what takedamage compared the surface
// with. A 32-bit DIB reads each pixel as 0xXXRRGGBB, the surface's layout
// with the alpha byte ignored: a plain copy.
//
// Draws pending views, then brings the DIB up to date with the surface and
// answers where it changed. Caller holds the ui lock.
void takechanges(HDC dc, damagelist& out) {
    out.count = 0;
    if (!show.takeready()) return;
    surface& s = show.win->surface;
    bool fresh = !dib || dibwidth != s.width || dibheight != s.height;
    if (!fitdib(dc, s.width, s.height)) return;
    GdiFlush();   // GDI may still be reading the DIB
    takedamage(s, static_cast<uint32_t*>(dibbits), s.width, fresh, out);
}

// A window that gets no WM_PAINT (minimized) has its changes taken by the
// repaint timer.
void invalidatechanges(const damagelist& d) {
    for (int32_t i = 0; i < d.count; i++) {
        const damagerect& r = d.rects[i];
        RECT rc = {r.x, r.y, r.x + r.w, r.y + r.h};
        InvalidateRect(toplevel, &rc, FALSE);
    }
}

// Shows what changed now, outside WM_PAINT, so that a key or a presentation
// asked for in the middle of an event (the button's pressed look) reaches
// the screen before the event goes on. Only the changed rectangles are
// blitted.
void paintnow() {
    if (show.painting || show.laying) return;   // the paint under way, or the resize, shows the changes
    if (!toplevel || !IsWindowVisible(toplevel)) {
        if (toplevel) InvalidateRect(toplevel, nullptr, FALSE);
        return;
    }
    HDC dc = GetDC(toplevel);
    if (!dc) return;
    damagelist d;
    takechanges(dc, d);
    for (int32_t i = 0; i < d.count; i++) {
        const damagerect& r = d.rects[i];
        BitBlt(dc, r.x, r.y, r.w, r.h, memdc, r.x, r.y, SRCCOPY);
    }
    ReleaseDC(toplevel, dc);
    GdiFlush();
}

// The repaint timer: changes nobody presented are taken now and painted by
// the next WM_PAINT.
void queuepaint() {
    uiguard guard(uilock());
    if (show.painting) return;
    HDC dc = GetDC(toplevel);
    if (!dc) return;
    damagelist d;
    takechanges(dc, d);
    ReleaseDC(toplevel, dc);
    invalidatechanges(d);
}

// Other threads' changes are blitted here, as keys are, when the pace says.
// The timer is as coarse as the system's (about 15 ms): the pace's short
// waits become that long, its flood frames stay at most one timer late.
void pacednext() {
    int64_t wait = show.due();
    if (wait == framepace::none) return;
    if (wait > 0 && SetTimer(toplevel, pacetimer, UINT(wait), nullptr)) {
        show.waiting = true;
        return;
    }
    uiguard guard(uilock());
    paintnow();
}

void onpaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(toplevel, &ps);
    damagelist d;
    if (dc) {
        uiguard guard(uilock());
        if (!show.painting) {
            takechanges(dc, d);
            const RECT& r = ps.rcPaint;
            if (dib && r.right > r.left && r.bottom > r.top)
                BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memdc, r.left, r.top, SRCCOPY);
        }
    }
    EndPaint(toplevel, &ps);
    // Changes found now may lie outside what this paint could reach.
    invalidatechanges(d);
}

void onsize(int w, int h) {
    if (show.resize(w, h)) InvalidateRect(toplevel, nullptr, FALSE);
}

void onwheel(WPARAM wp, LPARAM lp) {
    // High-resolution wheels report fractions of a notch; whole notches go
    // out as they add up, the rest waits.
    wheelrest += GET_WHEEL_DELTA_WPARAM(wp);
    int32_t flags = GET_KEYSTATE_WPARAM(wp);
    int32_t sx = GET_X_LPARAM(lp), sy = GET_Y_LPARAM(lp);
    for (; wheelrest >= WHEEL_DELTA; wheelrest -= WHEEL_DELTA) show.win->onmousewheel(sx, sy, flags, WHEEL_DELTA);
    for (; wheelrest <= -WHEEL_DELTA; wheelrest += WHEEL_DELTA) show.win->onmousewheel(sx, sy, flags, -WHEEL_DELTA);
}

// The key flags of a key message: its lParam's upper half (scan code,
// extended, Alt, repeat and release bits).
int32_t keyflagsof(LPARAM lp) { return int32_t((uint32_t(lp) >> 16) & 0xE1FF); }

int32_t ctrlstate() { return int32_t(GetKeyState(VK_CONTROL)); }

// A UTF-16 unit of a character message; the two halves of a character
// beyond the first plane come one message each.
wchar_t highhalf = 0;

void onchar(WPARAM wp, LPARAM lp) {
    uint32_t u = uint32_t(wp & 0xFFFF);
    if (u >= 0xD800 && u < 0xDC00) {
        highhalf = wchar_t(u);
        return;
    }
    if (u >= 0xDC00 && u < 0xE000) {
        if (!highhalf) return;
        u = 0x10000 + ((uint32_t(highhalf) - 0xD800) << 10) + (u - 0xDC00);
    }
    highhalf = 0;
    uint8_t bytes[4];
    int n = messagechars(u, bytes);
    int32_t flags = keyflagsof(lp);
    for (int i = 0; i < n; i++) show.win->onchar(bytes[i], 1, flags);
}

void addsystemmenu() {
    HMENU m = GetSystemMenu(toplevel, FALSE);
    if (!m) return;
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    for (int i = 0; i < optioncount; i++)
        AppendMenuW(m, MF_STRING, idoption + 0x10 * UINT(i), optionitems[i].label);
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, idchooseport, L"选择串口(&P)...");
    AppendMenuW(m, MF_STRING, iddtr, L"DTR(&D)");
    AppendMenuW(m, MF_STRING, idrts, L"RTS(&R)");
    AppendMenuW(m, MF_STRING, idreset, L"复位目标板(&E)");
    AppendMenuW(m, MF_STRING, idbreak, L"发送BREAK(&B)");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, idabout, L"关于 lumi(&A)...");
}

// The options' marks, set from their state each time the menu opens (a
// failing log turns itself off meanwhile).
void markoptions(HMENU m) {
    for (int i = 0; i < optioncount; i++)
        CheckMenuItem(m, idoption + 0x10 * UINT(i),
                      MF_BYCOMMAND | (show.app->options.on(optionitems[i].kind) ? MF_CHECKED : MF_UNCHECKED));
    // The control lines' marks: their levels as the port reads them back.
    CheckMenuItem(m, iddtr, MF_BYCOMMAND | (show.app->commands.level(modemline::dtr) ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(m, idrts, MF_BYCOMMAND | (show.app->commands.level(modemline::rts) ? MF_CHECKED : MF_UNCHECKED));
}

bool onsyscommand(WPARAM wp) {
    UINT id = UINT(wp & 0xFFF0);
    if (id == idabout) {
        showabout(toplevel, programversion);
        return true;
    }
    switch (id) {
    case idchooseport: show.app->commands.chooseport(); return true;
    case iddtr: show.app->commands.toggle(modemline::dtr); return true;
    case idrts: show.app->commands.toggle(modemline::rts); return true;
    case idreset: show.app->commands.reset(); return true;
    case idbreak: show.app->commands.sendbreak(); return true;
    default: break;
    }
    if (id >= idoption && id < idoption + 0x10 * UINT(optioncount)) {
        optionkind k = optionitems[(id - idoption) / 0x10].kind;
        show.app->options.set(k, !show.app->options.on(k));
        return true;
    }
    return false;
}

void onclose() {
    // A question of ours is already open: it is answered first.
    if (desktopbusy() || !mayclose(*show.app)) return;
    // The process ends with the window; nothing is torn down one by one, so
    // the serial and sender threads simply stop with it. Buffered C streams
    // are written out first.
    std::fflush(nullptr);
    std::_Exit(0);
}

LRESULT CALLBACK windowproc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Input that arrives while a dialog of ours waits is dropped.
    bool input = (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST);
    if (input && (desktopbusy() || !show.app || !show.app->layout.ready)) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_PAINT: onpaint(); return 0;
    case WM_ERASEBKGND: return 1;   // the surface covers the whole client area
    case wmpaintsoon:
        if (!show.waiting) pacednext();   // else the timer on its way looks again
        return 0;
    case WM_TIMER:
        if (wp == repainttimer) queuepaint();
        if (wp == pacetimer) {
            KillTimer(hwnd, pacetimer);
            show.waiting = false;
            pacednext();
        }
        return 0;
    case WM_SIZE:
        if (wp != SIZE_MINIMIZED) onsize(LOWORD(lp), HIWORD(lp));
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        SetCapture(hwnd);
        show.win->onlbuttondown(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), int32_t(wp));
        return 0;
    case WM_LBUTTONUP:
        ReleaseCapture();
        return 0;
    case WM_LBUTTONDBLCLK:
        // The second press of a double click: the drawing window takes
        // single presses only.
        return 0;
    case WM_MOUSEMOVE:
        show.win->onmousemove(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), int32_t(wp));
        return 0;
    case WM_MOUSEWHEEL: onwheel(wp, lp); return 0;
    case WM_KEYDOWN:
        show.win->onkeydown(int32_t(wp), 1, keyflagsof(lp), ctrlstate());
        return 0;
    case WM_KEYUP:
        show.win->onkeyup(int32_t(wp), 1, keyflagsof(lp), ctrlstate());
        return 0;
    case WM_CHAR: onchar(wp, lp); return 0;
    case WM_INITMENUPOPUP:
        if (HIWORD(lp)) markoptions(HMENU(wp));   // the system menu
        break;
    case WM_SYSCOMMAND:
        if (onsyscommand(wp)) return 0;
        break;
    case WM_CLOSE: onclose(); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: break;
    }
    // Keys with Alt, F10 and Alt itself are system keys (WM_SYSKEYDOWN,
    // WM_SYSCHAR): the window's own handling opens its menu with them.
    return DefWindowProcW(hwnd, msg, wp, lp);
}

struct winplatform : desktopplatform {
    void present() override {
        // No window yet: its first paint shows everything.
        if (!paintwindow.load() && !show.onwindowthread()) return;
        show.present(paintnow, [] {
            HWND to = paintwindow.load();
            return to && PostMessageW(to, wmpaintsoon, 0, 0);
        });
    }
    bool leftshiftdown() override { return GetKeyState(VK_LSHIFT) < 0; }
};
} // namespace

std::vector<std::string> commandwords() {
    std::vector<std::string> words;
    int n = 0;
    if (wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n)) {
        for (int i = 0; i < n; i++) words.push_back(narrow(w[i]));
        LocalFree(w);
    }
    if (words.empty()) words.push_back("lumi");
    return words;
}

namespace {
UINT consolepage = 0;   // the console's output code page before ours; 0: not changed
void restoreconsole() {
    if (consolepage) SetConsoleOutputCP(consolepage);
}
} // namespace

void parentconsole() {
    // A stream redirected by the caller came with a handle of its own.
    bool out = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN;
    bool err = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) != FILE_TYPE_UNKNOWN;
    if (out && err) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out && !std::freopen("CONOUT$", "w", stdout)) return;
    if (!err) std::freopen("CONOUT$", "w", stderr);
    // The console shows the UTF-8 the texts are printed in, and gets its own
    // code page back when lumi ends (cmd.exe keeps whatever is left).
    UINT page = GetConsoleOutputCP();
    if (page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        consolepage = page;
        std::atexit(restoreconsole);
    }
}

void winrun(context& ctx, const char* version, const std::function<void()>& started) {
    // Lives as long as the process: this function never returns.
    static winplatform desktop;
    show.start(ctx, &desktop, pressedholdms);
    programversion = version;

    HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    // Double clicks asked for, so that the second press of one is not taken
    // as a new press.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = windowproc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));   // IDC_ARROW
    wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(1));
    if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));   // IDI_APPLICATION
    wc.lpszClassName = L"lumiwindow";
    if (!RegisterClassExW(&wc)) {
        std::fprintf(stderr, "lumi: cannot register the window class\n");
        std::_Exit(1);
    }
    // A resizable window with a close box only: no minimise or maximise.
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    RECT r = {0, 0, initialwidth, initialheight};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    toplevel = CreateWindowExW(0, wc.lpszClassName, L"lumi串口工具", style, CW_USEDEFAULT,
                             CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                             inst, nullptr);
    if (!toplevel) {
        std::fprintf(stderr, "lumi: cannot create the window\n");
        std::_Exit(1);
    }
    setdesktopwindow(toplevel);
    paintwindow = toplevel;
    addsystemmenu();

    // The views are laid out on the client area before the window shows, so
    // its first paint already shows them.
    RECT client;
    GetClientRect(toplevel, &client);
    int w = client.right > 0 ? int(client.right) : initialwidth;
    int h = client.bottom > 0 ? int(client.bottom) : initialheight;
    ctx.layout.build(w, h);
    ShowWindow(toplevel, SW_SHOWNORMAL);
    UpdateWindow(toplevel);
    SetFocus(toplevel);
    SetTimer(toplevel, repainttimer, repaintms, nullptr);
    if (started) started();
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    std::fflush(nullptr);
    std::_Exit(0);
}
