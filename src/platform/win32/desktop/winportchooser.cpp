// The port chooser on Windows: a modal dialog built from a template in
// memory (lumi carries no resource script for it), with the port list in a
// list view of two columns, the rate in a combo box that takes any number
// typed, the frame, the flow and the levels of DTR and RTS at connect. The
// list is asked for again when the system announces a device change
// (WM_DEVICECHANGE) and every chooserrelistms besides, for port drivers that
// announce nothing.
#include "base/textconv.h"
#include "platform/win32/desktop/windesktop.h"
#include "platform/win32/winerr.h"
#include <commctrl.h>
#include <string>
#include <vector>

namespace {

// Control ids; IDOK and IDCANCEL are the buttons.
enum : WORD {
    idlist = 100, idrate, iddatabits, idparity, idstopbits, idflow, iddtr, idrts, idproblem,
};
constexpr UINT_PTR relisttimer = 1;

// The predefined window classes of a dialog template, by their atoms.
constexpr WORD buttonclass = 0x0080, staticclass = 0x0082, comboclass = 0x0085;

struct named {
    const wchar_t* label;
    int value;
};
const named databitsnames[] = {{L"5", 5}, {L"6", 6}, {L"7", 7}, {L"8", 8}};
const named paritynames[] = {
    {L"无 (none)", int(paritykind::none)},   {L"奇 (odd)", int(paritykind::odd)},
    {L"偶 (even)", int(paritykind::even)},   {L"标记 (mark)", int(paritykind::mark)},
    {L"空格 (space)", int(paritykind::space)},
};
const named stopbitsnames[] = {{L"1", 1}, {L"2", 2}};
const named flownames[] = {
    {L"无 (none)", int(flowkind::none)},
    {L"RTS/CTS (rtscts)", int(flowkind::rtscts)},
    {L"XON/XOFF (xonxoff)", int(flowkind::xonxoff)},
};
const named levelnames[] = {
    {L"不变", int(linelevel::keep)}, {L"有效 (on)", int(linelevel::on)}, {L"无效 (off)", int(linelevel::off)},
};

std::wstring widegbk(std::string_view gbk) { return widen(gbktoutf8(gbk).c_str()); }

// A dialog template in memory: DLGTEMPLATE and its DLGITEMTEMPLATEs, each
// item on a DWORD boundary, strings in UTF-16 (the layout the dialog
// manager reads; the vector's storage is DWORD-aligned).
class dialogtemplate {
public:
    dialogtemplate(DWORD style, short cx, short cy, const wchar_t* title, WORD pointsize, const wchar_t* font) {
        dword(style | DS_SETFONT);
        dword(0);                  // extended style
        count = words.size();
        words.push_back(0);        // cdit, counted below
        words.insert(words.end(), {0, 0, WORD(cx), WORD(cy)});
        words.push_back(0);        // no menu
        words.push_back(0);        // the dialog class
        text(title);
        words.push_back(pointsize);
        text(font);
    }
    void item(WORD atom, WORD id, DWORD style, short x, short y, short cx, short cy, const wchar_t* title) {
        begin(style, x, y, cx, cy, id);
        words.push_back(0xFFFF);
        words.push_back(atom);
        text(title);
        words.push_back(0);        // no creation data
    }
    void item(const wchar_t* classname, WORD id, DWORD style, short x, short y, short cx, short cy) {
        begin(style, x, y, cx, cy, id);
        text(classname);
        text(L"");
        words.push_back(0);
    }
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words.data()); }

private:
    void dword(DWORD d) {
        words.push_back(LOWORD(d));
        words.push_back(HIWORD(d));
    }
    void text(const wchar_t* s) {
        for (; *s; s++) words.push_back(WORD(*s));
        words.push_back(0);
    }
    void begin(DWORD style, short x, short y, short cx, short cy, WORD id) {
        if (words.size() % 2) words.push_back(0);
        words[count]++;
        dword(style | WS_CHILD | WS_VISIBLE);
        dword(0);
        words.insert(words.end(), {WORD(x), WORD(y), WORD(cx), WORD(cy), id});
    }
    std::vector<WORD> words;
    size_t count = 0;
};

struct chooser {
    portchoice* choice;
    const portlister* rows;
    std::vector<std::string> names;   // the names of the list's rows, in order
    std::vector<portrow> shown;       // what the list shows now
};

template <size_t count>
void fillcombo(HWND dlg, int id, const named (&items)[count], int value) {
    HWND c = GetDlgItem(dlg, id);
    for (size_t i = 0; i < count; i++) {
        SendMessageW(c, CB_ADDSTRING, 0, LPARAM(items[i].label));
        if (items[i].value == value) SendMessageW(c, CB_SETCURSEL, WPARAM(i), 0);
    }
}

template <size_t count>
int comboval(HWND dlg, int id, const named (&items)[count]) {
    LRESULT i = SendDlgItemMessageW(dlg, id, CB_GETCURSEL, 0, 0);
    return i >= 0 && size_t(i) < count ? items[i].value : items[0].value;
}

std::string selected(HWND dlg, const chooser& c) {
    int i = int(SendDlgItemMessageW(dlg, idlist, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    return i >= 0 && size_t(i) < c.names.size() ? c.names[size_t(i)] : "";
}

// Fills the list from the lister and selects the row named want; a list
// that has not changed is left alone, the user's place in it too.
void fill(HWND dlg, chooser& c, const std::string& want) {
    HWND list = GetDlgItem(dlg, idlist);
    std::vector<portrow> rows = (*c.rows)();
    if (!c.shown.empty() && rows == c.shown) return;
    c.shown = rows;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list);
    c.names.clear();
    for (const portrow& r : rows) {
        std::wstring name = widen(r.name.c_str());
        std::wstring what = widegbk(r.description);
        LVITEMW it = {};
        it.mask = LVIF_TEXT;
        it.iItem = int(c.names.size());
        it.pszText = name.data();
        int at = int(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it)));
        if (at < 0) continue;
        it.iItem = at;
        it.iSubItem = 1;
        it.pszText = what.data();
        SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(at), LPARAM(&it));
        c.names.push_back(r.name);
        if (r.name == want) {
            ListView_SetItemState(list, at, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            ListView_EnsureVisible(list, at, FALSE);
        }
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void setup(HWND dlg, chooser& c) {
    HWND list = GetDlgItem(dlg, idlist);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    RECT r;
    GetClientRect(list, &r);
    LVCOLUMNW col = {};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = (r.right - r.left) / 4;
    col.pszText = const_cast<wchar_t*>(L"串口");
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, LPARAM(&col));
    col.cx = (r.right - r.left) - col.cx - GetSystemMetrics(SM_CXVSCROLL);
    col.pszText = const_cast<wchar_t*>(L"设备");
    SendMessageW(list, LVM_INSERTCOLUMNW, 1, LPARAM(&col));
    HWND rate = GetDlgItem(dlg, idrate);
    for (int32_t v : commonrates) SendMessageW(rate, CB_ADDSTRING, 0, LPARAM(std::to_wstring(v).c_str()));
    SetWindowTextW(rate, std::to_wstring(c.choice->baud).c_str());
    const lineoptions& o = c.choice->line;
    fillcombo(dlg, iddatabits, databitsnames, o.line.bytesize);
    fillcombo(dlg, idparity, paritynames, int(o.line.parity));
    fillcombo(dlg, idstopbits, stopbitsnames, o.line.stopbits);
    fillcombo(dlg, idflow, flownames, int(o.line.flow));
    fillcombo(dlg, iddtr, levelnames, int(o.dtr));
    fillcombo(dlg, idrts, levelnames, int(o.rts));
    fill(dlg, c, c.choice->port);
    SetTimer(dlg, relisttimer, chooserrelistms, nullptr);
}

// OK: the choice, when it can be one; else the reason under the settings.
bool take(HWND dlg, chooser& c) {
    std::string port = selected(dlg, c);
    wchar_t typed[32] = {};
    GetDlgItemTextW(dlg, idrate, typed, 31);
    int32_t baud = 0;
    lineoptions line = c.choice->line;
    line.line.bytesize = uint8_t(comboval(dlg, iddatabits, databitsnames));
    line.line.parity = paritykind(comboval(dlg, idparity, paritynames));
    line.line.stopbits = uint8_t(comboval(dlg, idstopbits, stopbitsnames));
    line.line.flow = flowkind(comboval(dlg, idflow, flownames));
    line.dtr = linelevel(comboval(dlg, iddtr, levelnames));
    line.rts = linelevel(comboval(dlg, idrts, levelnames));
    std::string problem = chooserproblem(port, narrow(typed).c_str(), line, &baud);
    if (!problem.empty()) {
        SetDlgItemTextW(dlg, idproblem, widegbk(problem).c_str());
        return false;
    }
    c.choice->port = port;
    c.choice->baud = baud;
    c.choice->line = line;
    return true;
}

INT_PTR CALLBACK chooserproc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    chooser* c = reinterpret_cast<chooser*>(GetWindowLongPtrW(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dlg, DWLP_USER, lp);
        setup(dlg, *reinterpret_cast<chooser*>(lp));
        SetFocus(GetDlgItem(dlg, idlist));
        return FALSE;   // the focus is set
    case WM_TIMER:
    case WM_DEVICECHANGE:
        if (c) fill(dlg, *c, selected(dlg, *c));
        return msg == WM_DEVICECHANGE ? TRUE : FALSE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK && c && take(dlg, *c)) EndDialog(dlg, IDOK);
        if (LOWORD(wp) == IDCANCEL) EndDialog(dlg, IDCANCEL);
        return TRUE;
    case WM_DESTROY:
        KillTimer(dlg, relisttimer);
        return FALSE;
    default: return FALSE;
    }
}

} // namespace

bool desktopplatform::chooseport(portchoice& choice, const portlister& rows) {
    modal m;
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    // Dialog units: 4 to a character's width, 8 to its height.
    dialogtemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 320, 236, L"选择串口", 9,
                     L"MS Shell Dlg 2");
    const DWORD label = SS_RIGHT, drop = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    t.item(staticclass, 0xFFFF, SS_LEFT, 7, 7, 200, 9, L"串口(&P)：");
    t.item(WC_LISTVIEWW, idlist, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7, 18, 306,
           104);
    // Two columns of a label and its list: 70 + 84 and 160 + 88 units.
    t.item(staticclass, 0xFFFF, label, 7, 130, 60, 9, L"波特率(&B)：");
    t.item(comboclass, idrate, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 70, 128, 84, 120, L"");
    t.item(staticclass, 0xFFFF, label, 160, 130, 62, 9, L"数据位(&D)：");
    t.item(comboclass, iddatabits, drop, 225, 128, 88, 80, L"");
    t.item(staticclass, 0xFFFF, label, 7, 148, 60, 9, L"校验(&Y)：");
    t.item(comboclass, idparity, drop, 70, 146, 84, 80, L"");
    t.item(staticclass, 0xFFFF, label, 160, 148, 62, 9, L"停止位(&S)：");
    t.item(comboclass, idstopbits, drop, 225, 146, 88, 80, L"");
    t.item(staticclass, 0xFFFF, label, 7, 166, 60, 9, L"流控(&F)：");
    t.item(comboclass, idflow, drop, 70, 164, 84, 80, L"");
    t.item(staticclass, 0xFFFF, label, 7, 184, 60, 9, L"连接时DTR(&T)：");
    t.item(comboclass, iddtr, drop, 70, 182, 84, 80, L"");
    t.item(staticclass, 0xFFFF, label, 160, 184, 62, 9, L"连接时RTS(&R)：");
    t.item(comboclass, idrts, drop, 225, 182, 88, 80, L"");
    t.item(staticclass, idproblem, SS_LEFT, 7, 200, 306, 9, L"");
    t.item(buttonclass, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 203, 215, 52, 14, L"确定");
    t.item(buttonclass, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 261, 215, 52, 14, L"取消");
    chooser c{&choice, &rows, {}, {}};
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.get(), dialogowner(), chooserproc, LPARAM(&c)) ==
           IDOK;
}
