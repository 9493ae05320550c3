#include "app/keys.h"
#include "views/events.h"
#include "app/showable.h"
#include "base/textconv.h"

namespace {
// X key symbols used here (X11/keysymdef.h values).
enum : uint32_t {
    xbackspace = 0xff08, xtab = 0xff09, xclear = 0xff0b, xreturn = 0xff0d, xpause = 0xff13,
    xscrolllock = 0xff14, xescape = 0xff1b, xdelete = 0xffff, xhome = 0xff50, xleft = 0xff51,
    xup = 0xff52, xright = 0xff53, xdown = 0xff54, xprior = 0xff55, xnext = 0xff56, xend = 0xff57,
    xbegin = 0xff58, xselect = 0xff60, xprint = 0xff61, xexecute = 0xff62, xinsert = 0xff63,
    xmenu = 0xff67, xhelp = 0xff6a, xbreak = 0xff6b, xnumlock = 0xff7f, xkpspace = 0xff80,
    xkptab = 0xff89, xkpenter = 0xff8d, xkpf1 = 0xff91, xkpf4 = 0xff94, xkphome = 0xff95,
    xkpdelete = 0xff9f, xkpmultiply = 0xffaa, xkpdivide = 0xffaf, xkp0 = 0xffb0, xkp9 = 0xffb9,
    xf1 = 0xffbe, xf10 = 0xffc7, xf24 = 0xffd5, xshiftl = 0xffe1, xshiftr = 0xffe2,
    xcontroll = 0xffe3, xcontrolr = 0xffe4, xcapslock = 0xffe5, xshiftlock = 0xffe6,
    xmetal = 0xffe7, xmetar = 0xffe8, xaltl = 0xffe9, xaltr = 0xffea, xsuperl = 0xffeb,
    xsuperr = 0xffec, xisolefttab = 0xfe20, xlevel3shift = 0xfe03,
};

int32_t specialkey(uint32_t s) {
    switch (s) {
    case xbackspace: return 8;
    case xtab: case xisolefttab: case xkptab: return 9;
    case xclear: case xbegin: return 12;
    case xreturn: case xkpenter: return 13;
    case xpause: return 19;
    case xscrolllock: return 145;
    case xescape: return 27;
    case xdelete: return 46;
    case xhome: return 36;
    case xleft: return 37;
    case xup: return 38;
    case xright: return 39;
    case xdown: return 40;
    case xprior: return 33;
    case xnext: return 34;
    case xend: return 35;
    case xselect: return 41;
    case xprint: return 44;
    case xexecute: return 43;
    case xinsert: return 45;
    case xmenu: return 93;
    case xhelp: return 47;
    case xbreak: return 3;
    case xnumlock: return 144;
    case xkpspace: return 32;
    case xshiftl: case xshiftr: return 16;
    case xcontroll: case xcontrolr: return 17;
    case xcapslock: case xshiftlock: return 20;
    case xaltl: case xaltr: case xmetal: case xmetar: case xlevel3shift: return 18;
    case xsuperl: return 91;
    case xsuperr: return 92;
    default: break;
    }
    if (s >= xkpf1 && s <= xkpf4) return int32_t(112 + (s - xkpf1));
    if (s >= xkphome && s <= xkpdelete) {
        // The keypad with NumLock off: the same codes as the cursor block.
        static const int32_t kp[] = {36, 37, 38, 39, 40, 33, 34, 35, 12, 45, 46};
        return kp[s - xkphome];
    }
    if (s >= xkpmultiply && s <= xkpdivide) return int32_t(106 + (s - xkpmultiply));
    if (s >= xkp0 && s <= xkp9) return int32_t(96 + (s - xkp0));
    if (s >= xf1 && s <= xf24) return int32_t(112 + (s - xf1));
    return 0;
}

int32_t printablekey(uint32_t s) {
    if (s >= 'a' && s <= 'z') return int32_t(s - 'a' + 'A');
    if ((s >= 'A' && s <= 'Z') || (s >= '0' && s <= '9') || s == ' ') return int32_t(s);
    switch (s) {
    case ';': case ':': return 186;
    case '=': case '+': return 187;
    case ',': return 188;
    case '-': case '_': return 189;
    case '.': return 190;
    case '/': case '?': return 191;
    case '`': case '~': return 192;
    case '[': case '{': return 219;
    case '\\': case '|': return 220;
    case ']': case '}': return 221;
    case '\'': case '"': return 222;
    case '<': case '>': return 226;
    default: return 0;
    }
}

bool keypadsym(uint32_t s) { return s >= xkpspace && s <= 0xffbd; }

bool extendedsym(uint32_t s) {
    switch (s) {
    case xinsert: case xdelete: case xhome: case xend: case xprior: case xnext:
    case xleft: case xup: case xright: case xdown: case xkpenter: case xkpdivide:
    case xcontrolr: case xaltr: case xlevel3shift: case xsuperl: case xsuperr: case xmenu:
    case xprint: case xnumlock: case xbreak:
        return true;
    default:
        return false;
    }
}
} // namespace

int32_t virtualkey(const xkey& k) {
    // The keypad follows NumLock, so its current symbol decides; every other
    // key is named by its first level, so Shift+1 is still the key '1'.
    if (keypadsym(k.keysym)) return specialkey(k.keysym);
    if (int32_t vk = printablekey(k.basesym)) return vk;
    if (int32_t vk = specialkey(k.keysym)) return vk;
    if (int32_t vk = specialkey(k.basesym)) return vk;
    return printablekey(k.keysym);
}

int32_t keyflags(const xkey& k, bool release) {
    int32_t f = k.keycode >= 8 ? int32_t((k.keycode - 8) & 0xFF) : 0;
    if (extendedsym(k.keysym) || (!keypadsym(k.keysym) && extendedsym(k.basesym))) f |= 0x100;
    if (k.alt) f |= 0x2000;
    if (release) f |= 0xC000;
    else if (k.repeat) f |= 0x4000;
    return f;
}

bool systemkey(const xkey& k) {
    if (k.alt) return true;
    uint32_t s = k.keysym;
    return s == xf10 || s == xaltl || s == xaltr || s == xmetal || s == xmetar;
}

int keychars(const xkey& k, uint8_t out[4]) {
    if (systemkey(k)) return 0;
    switch (virtualkey(k)) {
    case vkback: out[0] = k.ctrl ? 127 : 8; return 1;
    case vktab: if (k.ctrl) return 0; out[0] = 9; return 1;
    case vkreturn: out[0] = k.ctrl ? 10 : 13; return 1;
    case vkescape: out[0] = 27; return 1;
    default: break;
    }
    if (k.ctrl) {
        int32_t vk = virtualkey(k);
        if (vk >= 'A' && vk <= 'Z') { out[0] = uint8_t(vk - 64); return 1; }
        if (vk == vkopenbracket) { out[0] = 27; return 1; }
        if (vk == vkbackslash) { out[0] = 28; return 1; }
        if (vk == vkclosebracket) { out[0] = 29; return 1; }
        return 0;
    }
    uint32_t u = k.unicode;
    if (u >= 0x20 && u < 0x7F) { out[0] = uint8_t(u); return 1; }
    if (u < 0x80) return 0;
    // Any other character as its GBK pair when lumi can show it, else as
    // '?', so that it does not vanish without a trace.
    out[0] = '?';
    std::string pair = chartogbk(u);
    // One byte (0x80 for the euro sign) or a pair the font lacks: not shown.
    if (pair.size() != 2 || !showablecode(uint16_t(uint8_t(pair[0]) | (uint8_t(pair[1]) << 8)))) return 1;
    out[0] = pair[0];
    out[1] = pair[1];
    return 2;
}

bool keytracker::press(uint32_t keycode, uint32_t keysym) {
    bool was = keycode < 256 && down[keycode];
    if (keycode < 256) down[keycode] = true;
    if (keysym == xcontroll || keysym == xcontrolr) {
        if (!was) ctrltoggle = !ctrltoggle;
        (keysym == xcontroll ? lctrl : rctrl) = true;
    }
    if (keysym == xshiftl) lshift = true;
    return was;
}

void keytracker::release(uint32_t keycode, uint32_t keysym) {
    if (keycode < 256) down[keycode] = false;
    if (keysym == xcontroll) lctrl = false;
    if (keysym == xcontrolr) rctrl = false;
    if (keysym == xshiftl) lshift = false;
}

void keytracker::clear() {
    for (bool& d : down) d = false;
    lctrl = rctrl = lshift = false;
}

int32_t keytracker::ctrlstate() const {
    int32_t s = ctrltoggle ? 1 : 0;
    if (lctrl || rctrl) s |= int32_t(int16_t(0xFF80));
    return s;
}
