#include "platform/win32/desktop/windesktop.h"
#include "app/showable.h"
#include "base/textconv.h"
#include "base/uilock.h"
#include "platform/win32/winerr.h"
#include <commdlg.h>
#include <vector>

namespace {
HWND owner = nullptr;

// GBK text as the UTF-16 the wide API shows.
std::wstring widegbk(std::string_view gbk) { return widen(gbktoutf8(gbk).c_str()); }

// "name|pattern|name|pattern||" as the dialogs' list of NUL-separated pairs
// ending in two NULs. Several patterns of one name are joined with ';'.
std::wstring dialogfilter(const char* filter) {
    std::wstring out;
    for (const filefilter& f : parsefilter(filter)) {
        out += widegbk(f.name);
        out += L'\0';
        std::string patterns;
        for (const std::string& p : f.patterns) {
            if (!patterns.empty()) patterns += ';';
            patterns += p;
        }
        out += widegbk(patterns);
        out += L'\0';
    }
    out += L'\0';
    return out;
}

bool choosefile(bool save, const char* filter, const char* defext, std::string& path) {
    modal m;
    std::wstring filters = dialogfilter(filter);
    std::wstring ext = defext && *defext ? widegbk(defext) : std::wstring();
    // Long enough for any path the wide API accepts.
    std::vector<wchar_t> name(32768, L'\0');
    OPENFILENAMEW o = {};
    o.lStructSize = sizeof o;
    o.hwndOwner = owner;
    o.lpstrFilter = filters.size() > 1 ? filters.c_str() : nullptr;
    o.nFilterIndex = 1;
    o.lpstrFile = name.data();
    o.nMaxFile = DWORD(name.size());
    o.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
    // The dialog adds the default extension before it asks about an existing
    // file, so the overwrite question names the file really written.
    o.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
              (save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST);
    BOOL ok = save ? GetSaveFileNameW(&o) : GetOpenFileNameW(&o);
    if (!ok) return false;
    path = narrow(name.data());
    return !path.empty();
}

int ask(const char* question, UINT buttons) {
    modal m;
    std::wstring q = widegbk(question);
    return MessageBoxW(owner, q.c_str(), L"lumi串口工具", buttons | MB_ICONQUESTION);
}

// The clipboard belongs to one program at a time; another one holding it
// just now lets go within moments.
bool openclipboard() {
    for (int i = 0; i < 10; i++) {
        if (OpenClipboard(owner)) return true;
        Sleep(10);
    }
    return false;
}

std::string fromclipboard() {
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        std::string utf8;
        if (const wchar_t* w = static_cast<const wchar_t*>(GlobalLock(h))) {
            utf8 = narrow(w);
            GlobalUnlock(h);
        }
        return utf8togbk(utf8);
    }
    // Only bytes in the system's code page: through UTF-16 as well.
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        std::string gbk;
        if (const char* a = static_cast<const char*>(GlobalLock(h))) {
            int n = MultiByteToWideChar(CP_ACP, 0, a, -1, nullptr, 0);
            std::wstring w(size_t(n > 0 ? n : 0), L'\0');
            if (n > 0) MultiByteToWideChar(CP_ACP, 0, a, -1, w.data(), n);
            gbk = utf8togbk(narrow(w.c_str()));
            GlobalUnlock(h);
        }
        return gbk;
    }
    return std::string();
}
} // namespace


void setdesktopwindow(HWND w) { owner = w; }

HWND dialogowner() { return owner; }

bool desktopplatform::openfiledialog(const char* filter, const char* defext, std::string& path) {
    return choosefile(false, filter, defext, path);
}

bool desktopplatform::savefiledialog(const char* filter, const char* defext, std::string& path) {
    return choosefile(true, filter, defext, path);
}

bool desktopplatform::askyesno(const char* question) { return ask(question, MB_YESNO) == IDYES; }

platform::answer desktopplatform::askyesnocancel(const char* question) {
    switch (ask(question, MB_YESNOCANCEL)) {
    case IDYES: return answeryes;
    case IDNO: return answerno;
    default: return answercancel;
    }
}

bool desktopplatform::putclipboard(const char* text, int n) {
    if (n < 0) return false;
    std::wstring w = widegbk(std::string_view(text, size_t(n)));
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * sizeof(wchar_t));
    if (!mem) return false;
    wchar_t* p = static_cast<wchar_t*>(GlobalLock(mem));
    if (!p) {
        GlobalFree(mem);
        return false;
    }
    w.copy(p, w.size());
    p[w.size()] = L'\0';
    GlobalUnlock(mem);
    if (!openclipboard()) {
        GlobalFree(mem);
        return false;
    }
    EmptyClipboard();
    // Programs that read only CF_TEXT get it converted by the system.
    bool ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    CloseClipboard();
    if (!ok) GlobalFree(mem);
    return ok;
}

bool desktopplatform::getclipboard(std::string& text) {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) && !IsClipboardFormatAvailable(CF_TEXT))
        return false;
    if (!openclipboard()) return false;
    std::string gbk = fromclipboard();
    CloseClipboard();
    // Every character lumi cannot show comes in as '?'.
    text = showabletext(gbk);
    return true;
}

void showabout(HWND parent, const char* version) {
    modal m;
    std::wstring text = L"lumi " + widegbk(version) +
        L"\n串口工具：收发文本、传送文件，自带中文输入法。\n\n"
        L"内置字体\n"
        L"汉字：Make Me a Hanzi（hanzi-writer-data）\n"
        L"符号、假名、注音：AR PL UMing\n"
        L"以上源自文鼎科技字体，Arphic Public License\n"
        L"字母与数字：Hershey 字体（A. V. Hershey）\n\n"
        L"输入法词库\n"
        L"拼音：Rime pinyin-simp、luna-pinyin\n"
        L"五笔：Rime wubi86\n\n"
        L"Copyright (C) 1999 Arphic Technology Co., Ltd.\n"
        L"The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the "
        L"U. S. National Bureau of Standards.\n"
        L"输入法词库取自 Rime 的 pinyin-simp（Apache-2.0）、luna-pinyin 与 wubi86（LGPL-3）。";
    MessageBoxW(parent, text.c_str(), L"关于 lumi", MB_OK | MB_ICONINFORMATION);
}
