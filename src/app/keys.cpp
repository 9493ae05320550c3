/*
 * Translates X key symbols into virtual-key codes, key flags and the bytes a key types. virtualkey
 * names the key, and keychars builds on it for control characters and leaves ordinary text to
 * typedchars; messagechars does the same for input that arrives as a character code. These
 * functions keep no state. keytracker does: it must be told of presses and releases to know
 * repeats and the held Ctrl and Shift keys.
 */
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
    xsuperr = 0xffec, xisolefttab = 0xfe20, xlevel3shift = 0xfe03, xkpequal = 0xffbd,
};

// Gives 0 for a symbol without a code, which virtualkey takes as a sign to try its next step.
int32_t specialkey(uint32_t s) {
    switch (s) {
    case xbackspace: return vkback;
    // X reports Shift+Tab as xisolefttab, which is still the Tab key.
    case xtab: case xisolefttab: case xkptab: return vktab;
    case xclear: case xbegin: return vkclear;
    case xreturn: case xkpenter: return vkreturn;
    case xpause: return vkpause;
    case xscrolllock: return vkscroll;
    case xescape: return vkescape;
    case xdelete: return vkdelete;
    case xhome: return vkhome;
    case xleft: return vkleft;
    case xup: return vkup;
    case xright: return vkright;
    case xdown: return vkdown;
    case xprior: return vkprior;
    case xnext: return vknext;
    case xend: return vkend;
    case xselect: return vkselect;
    case xprint: return vksnapshot;
    case xexecute: return vkexecute;
    case xinsert: return vkinsert;
    case xmenu: return vkapps;
    case xhelp: return vkhelp;
    case xbreak: return vkcancel;
    case xnumlock: return vknumlock;
    case xkpspace: return vkspace;
    case xshiftl: case xshiftr: return vkshift;
    case xcontroll: case xcontrolr: return vkcontrol;
    case xcapslock: case xshiftlock: return vkcapital;
    case xaltl: case xaltr: case xmetal: case xmetar: case xlevel3shift: return vkmenu;
    case xsuperl: return vklwin;
    case xsuperr: return vkrwin;
    default: break;
    }
    // Symbols and codes both run consecutively, so the offset carries over: 0xff92 is one past
    // xkpf1 and gives vkf1 + 1.
    if (s >= xkpf1 && s <= xkpf4) return int32_t(vkf1 + (s - xkpf1));
    if (s >= xkphome && s <= xkpdelete) {
        // The keypad with NumLock off: the same codes as the cursor block.
        static const int32_t kp[] = {vkhome, vkleft, vkup,     vkright,  vkdown,  vkprior,
                                     vknext, vkend,  vkclear, vkinsert, vkdelete};
        // The table must keep the order of the X symbols from xkphome to xkpdelete: 0xff9d is
        // index 8, vkclear.
        return kp[s - xkphome];
    }
    if (s >= xkpmultiply && s <= xkpdivide) return int32_t(vkmultiply + (s - xkpmultiply));
    if (s >= xkp0 && s <= xkp9) return int32_t(vknumpad0 + (s - xkp0));
    if (s >= xf1 && s <= xf24) return int32_t(vkf1 + (s - xf1));
    return 0;
}

int32_t printablekey(uint32_t s) {
    // Letters share one code in both cases, that of the capital.
    if (s >= 'a' && s <= 'z') return int32_t(s - 'a' + 'A');
    if ((s >= 'A' && s <= 'Z') || (s >= '0' && s <= '9') || s == ' ') return int32_t(s);
    switch (s) {
    case ';': case ':': return vksemicolon;
    case '=': case '+': return vkplus;
    case ',': return vkcomma;
    case '-': case '_': return vkminus;
    case '.': return vkperiod;
    case '/': case '?': return vkslash;
    case '`': case '~': return vkbackquote;
    case '[': case '{': return vkopenbracket;
    case '\\': case '|': return vkbackslash;
    case ']': case '}': return vkclosebracket;
    case '\'': case '"': return vkquote;
    // These stand for the extra key some layouts have. On a US layout Shift+comma still gives
    // vkcomma, because virtualkey tries the base symbol ',' first.
    case '<': case '>': return vkoem102;
    default: return 0;
    }
}

bool keypadsym(uint32_t s) { return s >= xkpspace && s <= xkpequal; }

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
    // Reached when the base symbol has no code: on a French layout the key with base '&' gives '1'
    // while Shift is held.
    return printablekey(k.keysym);
}

int32_t keyflags(const xkey& k, bool release) {
    // X keycodes lie 8 above the kernel's key codes: 38 becomes 30. Anything below 8 gives 0 and
    // does not wrap around.
    int32_t f = k.keycode >= 8 ? int32_t((k.keycode - 8) & 0xFF) : 0;
    if (extendedsym(k.keysym) || (!keypadsym(k.keysym) && extendedsym(k.basesym))) f |= keyextended;
    if (k.alt) f |= keyalt;
    if (release) f |= keyreleased;
    else if (k.repeat) f |= keywasdown;
    return f;
}

// xlevel3shift is not in this list although specialkey maps it to vkmenu.
bool systemkey(const xkey& k) {
    if (k.alt) return true;
    uint32_t s = k.keysym;
    return s == xf10 || s == xaltl || s == xaltr || s == xmetal || s == xmetar;
}

// Returns how many bytes were written to out, 0 to 2; on 0 out is untouched.
int keychars(const xkey& k, uint8_t out[4]) {
    if (systemkey(k)) return 0;
    switch (virtualkey(k)) {
    case vkback: out[0] = k.ctrl ? chardelete : charbackspace; return 1;
    case vktab: if (k.ctrl) return 0; out[0] = chartab; return 1;
    case vkreturn: out[0] = k.ctrl ? charlinefeed : charreturn; return 1;
    case vkescape: out[0] = charescape; return 1;
    default: break;
    }
    if (k.ctrl) {
        int32_t vk = virtualkey(k);
        // virtualkey gives capitals whatever Shift does, so Ctrl+C and Ctrl+Shift+C yield the same
        // byte.
        if (vk >= 'A' && vk <= 'Z') { out[0] = uint8_t(vk - ctrlletteroffset); return 1; }
        if (vk == vkopenbracket) { out[0] = charescape; return 1; }
        if (vk == vkbackslash) { out[0] = charfs; return 1; }
        if (vk == vkclosebracket) { out[0] = chargs; return 1; }
        // Other keys held with Ctrl type nothing, even when the event carries a character.
        return 0;
    }
    return typedchars(k.unicode, out);
}

int typedchars(uint32_t u, uint8_t out[4]) {
    if (u >= 0x20 && u < 0x7F) { out[0] = uint8_t(u); return 1; }
    // Control codes and 0x7F type nothing here; keychars and messagechars deal with those they
    // want beforehand.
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

// Returns whether the key was already down, which marks an auto-repeat. Keycodes from 256 up are
// not tracked and always count as new.
bool keytracker::press(uint32_t keycode, uint32_t keysym) {
    bool was = keycode < 256 && down[keycode];
    if (keycode < 256) down[keycode] = true;
    if (keysym == xcontroll || keysym == xcontrolr) {
        // Repeats must not flip the toggle, or holding Ctrl would leave it at random.
        if (!was) ctrltoggle = !ctrltoggle;
        (keysym == xcontroll ? lctrl : rctrl) = true;
    }
    if (keysym == xshiftl) lshift = true;
    if (keysym == xshiftr) rshift = true;
    return was;
}

void keytracker::release(uint32_t keycode, uint32_t keysym) {
    if (keycode < 256) down[keycode] = false;
    if (keysym == xcontroll) lctrl = false;
    if (keysym == xcontrolr) rctrl = false;
    if (keysym == xshiftl) lshift = false;
    if (keysym == xshiftr) rshift = false;
}

// ctrltoggle survives, as it records presses and not what is held. A key still down afterwards
// looks newly pressed at its next repeat.
void keytracker::clear() {
    for (bool& d : down) d = false;
    lctrl = rctrl = lshift = rshift = false;
}

int32_t keytracker::ctrlstate() const {
    int32_t s = ctrltoggle ? 1 : 0;
    // Widening the 16-bit value makes the result negative while a Ctrl is held: -128, or -127 with
    // the toggle bit set. Released, it is 0 or 1.
    if (lctrl || rctrl) s |= int32_t(int16_t(0xFF80));
    return s;
}

int messagechars(uint32_t u, uint8_t out[4]) {
    // Ctrl+2, Ctrl+6 and Ctrl+- give 0, 30 and 31 there; no key gives them here.
    if (u == 0 || u == 30 || u == 31) return 0;
    // Control codes pass through here, where typedchars would drop them: 3 gives the byte 3.
    if (u < 0x20 || u == chardelete) { out[0] = uint8_t(u); return 1; }
    return typedchars(u, out);
}
