// The main window on Win32: one top-level window whose whole client area
// shows the surface 1:1 through a DIB section, the About entry, the options
// the text size and the line's commands in its system menu, and window
// messages passed to the drawing window's handlers.
//
// Sizes: the manifest declares lumi aware of each monitor's DPI, so the
// system never stretches its picture; the layout's scale is the window's
// DPI (GetDpiForWindow where the system has it, the system DPI before
// Windows 10 1607) times the user's text size. A move to a monitor of
// another DPI (WM_DPICHANGED) lays everything out at the new scale and takes
// the window size the system suggests. The drawing window speaks Windows' own event values, so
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
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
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
constexpr UINT idzoom = 0x0400;     // + 0x10 per text size of zoomsteps
constexpr UINT idlarger = 0x0500;   // the text size's commands
constexpr UINT idsmaller = 0x0510;
constexpr UINT idoriginal = 0x0520;
constexpr int zoomcount = int(sizeof zoomsteps / sizeof zoomsteps[0]);
// Older headers lack the message: it came with Windows 8.1.
constexpr UINT wmdpichanged = 0x02E0;
constexpr UINT idmodem = 0x0600;    // + 0x10 per transfer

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
    {optionkind::raw, L"显示控制字符(&C)"},
};
constexpr int optioncount = int(sizeof optionitems / sizeof optionitems[0]);

// The window's DPI: GetDpiForWindow (Windows 10 1607 and later, looked up
// at run time so that lumi still starts on Windows 7 and 8), else the
// system's, which is every window's there.
int windowdpi(HWND w) {
    using dpifor = UINT(WINAPI*)(HWND);
    static dpifor getdpi = [] {
        HMODULE user = GetModuleHandleW(L"user32.dll");
        return user ? reinterpret_cast<dpifor>(reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")))
                    : nullptr;
    }();
    if (getdpi && w) {
        if (UINT d = getdpi(w)) return int(d);
    }
    int dpi = 96;
    if (HDC dc = GetDC(nullptr)) {
        dpi = GetDeviceCaps(dc, LOGPIXELSX);
        ReleaseDC(nullptr, dc);
    }
    return dpi > 0 ? dpi : 96;
}

// The layout's scale for a DPI: the user's text size stays as it is.
scale scalefor(int dpi) {
    scale sc = show.win->surface.scale;
    sc.dpi = dpi;
    return sc;
}
// XMODEM and YMODEM: the four transfers.
struct modemitem {
    modemcommand command;
    const wchar_t* label;
};
const modemitem modemitems[] = {
    {modemcommand::xsend, L"XMODEM发送文件…"},
    {modemcommand::ysend, L"YMODEM发送文件…"},
    {modemcommand::xreceive, L"XMODEM接收文件…"},
    {modemcommand::yreceive, L"YMODEM接收文件"},
};
constexpr int modemcount = int(sizeof modemitems / sizeof modemitems[0]);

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
// answers where it changed. canmove: the caller moves the window's rows as
// out.move says (the DIB's rows are moved alike). Caller holds the ui lock.
void takechanges(HDC dc, damagelist& out, bool canmove = false) {
    out.count = 0;
    out.move = rowmove{};
    if (!show.takeready()) return;
    surface& s = show.win->surface;
    bool fresh = !dib || dibwidth != s.width || dibheight != s.height;
    if (!fitdib(dc, s.width, s.height)) return;
    GdiFlush();   // GDI may still be reading the DIB
    takedamage(s, static_cast<uint32_t*>(dibbits), s.width, fresh, out, canmove);
}

// Moves the rows of a scrolled view within the window instead of blitting
// them again. Parts whose source was hidden are invalidated by the system
// and painted from the DIB, which holds the moved picture already.
void moverows(const rowmove& m) {
    int32_t w = show.win->surface.width;
    RECT from = {0, m.y0, w, m.y1};
    RECT within = {0, std::min(m.y0, m.y0 + m.dy), w, std::max(m.y1, m.y1 + m.dy)};
    if (ScrollWindowEx(toplevel, 0, m.dy, &from, &within, nullptr, nullptr, SW_INVALIDATE) == ERROR) {
        RECT to = {0, m.y0 + m.dy, w, m.y1 + m.dy};
        InvalidateRect(toplevel, &to, FALSE);
    }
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
    // The rows of a scrolled view move on screen unless a part of the window
    // waits for its paint: moved, its stale pixels would stay.
    takechanges(dc, d, !GetUpdateRect(toplevel, nullptr, FALSE));
    if (!d.move.none()) moverows(d.move);
    for (int32_t i = 0; i < d.count; i++) {
        const damagerect& r = d.rects[i];
        BitBlt(dc, r.x, r.y, r.w, r.h, memdc, r.x, r.y, SRCCOPY);
    }
    ReleaseDC(toplevel, dc);
    GdiFlush();
}

// The smallest window for the scale in use (the layout's minimumsize as a
// window size, frame included).
POINT minimumwindow() {
    int32_t w, h;
    minimumsize(show.win->surface.scale, &w, &h);
    RECT r = {0, 0, w, h};
    AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrW(toplevel, GWL_STYLE)), FALSE, 0);
    return POINT{r.right - r.left, r.bottom - r.top};
}

// A larger text size (a key, the menu) may need a larger window than the
// one the user left: it grows to the minimum, which the repaint timer checks.
void keepminimum() {
    RECT r;
    if (!toplevel || IsIconic(toplevel) || !GetWindowRect(toplevel, &r)) return;
    POINT least = minimumwindow();
    LONG w = r.right - r.left, h = r.bottom - r.top;
    if (w >= least.x && h >= least.y) return;
    SetWindowPos(toplevel, nullptr, 0, 0, w > least.x ? w : least.x, h > least.y ? h : least.y,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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

// The window is now on a monitor of another DPI: laid out at the new scale,
// then moved into the rectangle the system suggests for it (the size change
// lays it out on the new client area).
void ondpichanged(WPARAM wp, LPARAM lp) {
    show.app->layout.rescale(scalefor(LOWORD(wp)));
    const RECT* r = reinterpret_cast<const RECT*>(lp);
    SetWindowPos(toplevel, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(toplevel, nullptr, FALSE);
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

// The text size's submenu: larger, smaller and 100 % (the keys' commands,
// their keys shown beside them), then every step with a mark at the size in
// use.
HMENU zoommenu() {
    HMENU z = CreatePopupMenu();
    if (!z) return nullptr;
    AppendMenuW(z, MF_STRING, idlarger, L"放大(&L)\tCtrl+=");
    AppendMenuW(z, MF_STRING, idsmaller, L"缩小(&S)\tCtrl+-");
    AppendMenuW(z, MF_STRING, idoriginal, L"原大 100%(&R)\tCtrl+0");
    AppendMenuW(z, MF_SEPARATOR, 0, nullptr);
    for (int i = 0; i < zoomcount; i++) {
        wchar_t label[16];
        std::swprintf(label, 16, L"%d%%", int(zoomsteps[i]));
        AppendMenuW(z, MF_STRING, idzoom + 0x10 * UINT(i), label);
    }
    return z;
}

void addsystemmenu() {
    HMENU m = GetSystemMenu(toplevel, FALSE);
    if (!m) return;
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    for (int i = 0; i < optioncount; i++)
        AppendMenuW(m, MF_STRING, idoption + 0x10 * UINT(i), optionitems[i].label);
    if (HMENU z = zoommenu()) AppendMenuW(m, MF_POPUP, UINT_PTR(z), L"文字大小(&Z)");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, idchooseport, L"选择串口(&P)...");
    AppendMenuW(m, MF_STRING, iddtr, L"DTR(&D)");
    AppendMenuW(m, MF_STRING, idrts, L"RTS(&R)");
    AppendMenuW(m, MF_STRING, idreset, L"复位目标板(&E)");
    AppendMenuW(m, MF_STRING, idbreak, L"发送BREAK(&B)");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    for (int i = 0; i < modemcount; i++)
        AppendMenuW(m, MF_STRING, idmodem + 0x10 * UINT(i), modemitems[i].label);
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
    CheckMenuItem(m, iddtr, MF_BYCOMMAND | (show.app->commands.level(controlline::dtr) ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(m, idrts, MF_BYCOMMAND | (show.app->commands.level(controlline::rts) ? MF_CHECKED : MF_UNCHECKED));
    for (int i = 0; i < zoomcount; i++)
        CheckMenuItem(m, idzoom + 0x10 * UINT(i),
                      MF_BYCOMMAND | (zoomsteps[i] == show.win->surface.scale.zoom ? MF_CHECKED : MF_UNCHECKED));
}

bool onsyscommand(WPARAM wp) {
    UINT id = UINT(wp & 0xFFF0);
    if (id == idabout) {
        showabout(toplevel, programversion);
        return true;
    }
    switch (id) {
    case idchooseport: show.app->commands.chooseport(); return true;
    case iddtr: show.app->commands.toggle(controlline::dtr); return true;
    case idrts: show.app->commands.toggle(controlline::rts); return true;
    case idreset: show.app->commands.reset(); return true;
    case idbreak: show.app->commands.sendbreak(); return true;
    default: break;
    }
    if (id >= idoption && id < idoption + 0x10 * UINT(optioncount)) {
        optionkind k = optionitems[(id - idoption) / 0x10].kind;
        show.app->options.set(k, !show.app->options.on(k));
        return true;
    }
    int32_t zoom = show.win->surface.scale.zoom;
    if (id >= idzoom && id < idzoom + 0x10 * UINT(zoomcount)) {
        show.app->layout.setzoom(zoomsteps[(id - idzoom) / 0x10]);
        return true;
    }
    if (id == idlarger || id == idsmaller) {
        show.app->layout.setzoom(zoomstep(zoom, id == idlarger));
        return true;
    }
    if (id == idoriginal) {
        show.app->layout.setzoom(100);
        return true;
    }
    if (id >= idmodem && id < idmodem + 0x10 * UINT(modemcount)) {
        // A question of ours is already open: it is answered first.
        if (!desktopbusy()) show.app->modem.command(modemitems[(id - idmodem) / 0x10].command);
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
        if (wp == repainttimer) {
            queuepaint();
            keepminimum();
        }
        if (wp == pacetimer) {
            KillTimer(hwnd, pacetimer);
            show.waiting = false;
            pacednext();
        }
        return 0;
    case WM_SIZE:
        if (wp != SIZE_MINIMIZED) onsize(LOWORD(lp), HIWORD(lp));
        return 0;
    case wmdpichanged: ondpichanged(wp, lp); return 0;
    case WM_GETMINMAXINFO:
        if (toplevel) {
            POINT least = minimumwindow();
            reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = least;
            return 0;
        }
        break;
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
    bool shiftdown() override { return GetKeyState(VK_SHIFT) < 0; }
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
    // Its first size is the design's at the system's DPI (the monitor's is
    // known once the window is there; it is then taken below).
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    scale first = scalefor(windowdpi(nullptr));
    first.zoom = 100;
    RECT r = {0, 0, first.px(initialwidth), first.px(initialheight)};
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
    // its first paint already shows them. A monitor whose DPI is not the
    // system's gets the window's size for its own DPI first.
    int dpi = windowdpi(toplevel);
    ctx.layout.rescale(scalefor(dpi));
    RECT client;
    GetClientRect(toplevel, &client);
    if (dpi != first.dpi) {
        scale own = scalefor(dpi);
        own.zoom = 100;
        RECT want = {0, 0, own.px(initialwidth), own.px(initialheight)};
        AdjustWindowRectEx(&want, style, FALSE, 0);
        SetWindowPos(toplevel, nullptr, 0, 0, want.right - want.left, want.bottom - want.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetClientRect(toplevel, &client);
    }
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
