// Keyboard input as the X server reports it, turned into the values of the
// key and character events: Windows virtual-key codes, key flags and the
// characters a byte-oriented window receives. Platform-free: X key symbols
// are plain numbers, so the rules can be tested without a display.
#pragma once
#include <cstdint>

struct xkey {
    uint32_t keysym = 0;     // symbol with the modifiers applied (shift level, NumLock)
    uint32_t basesym = 0;    // symbol of the key's first level, names the key itself
    uint32_t unicode = 0;    // character of keysym, 0 for none
    uint32_t keycode = 0;    // X key code; the scan code is keycode - 8
    bool ctrl = false;       // Ctrl held (for characters)
    bool alt = false;        // Alt held
    bool repeat = false;     // auto-repeat: the key was already down
};

// The virtual-key code of a key, 0 when it has none.
int32_t virtualkey(const xkey& k);

// Key flags of a press: scan code in bits 0-7, bit 8 for the extended keys
// (the separate cursor block, Insert/Delete/Home/End/Page keys, keypad Enter
// and /, right Ctrl and Alt, the Windows and menu keys), bit 13 with Alt,
// bit 14 on auto-repeat. A release adds bits 14 and 15.
int32_t keyflags(const xkey& k, bool release);

// True for keys that a window receives as system keys (with Alt held, F10,
// Alt itself): they raise no key or character event.
bool systemkey(const xkey& k);

// The character bytes a press produces, as one character event each: printable
// ASCII, Enter 13 (Ctrl+Enter 10), Backspace 8 (Ctrl+Backspace 127), Tab 9,
// Esc 27, Ctrl+letter 1-26 and Ctrl+[ \ ] 27-29; any other character as its
// GBK pair, lead byte first, or as '?' when lumi cannot show it (GBK has no
// pair for it, or the built-in font has no glyph).
// Writes at most 4 bytes; answers how many.
int keychars(const xkey& k, uint8_t out[4]);

// The bytes of one typed character (from a key or from the desktop's input
// method): printable ASCII as itself, any other character from 0x80 up as
// its GBK pair or '?' as above; control characters give nothing.
int typedchars(uint32_t u, uint8_t out[4]);

// The bytes of a character message of a desktop that maps keys to characters
// itself (Enter 13, Ctrl+Enter 10, Ctrl+letters 1-26, Ctrl+Backspace 127,
// ...): the control characters a key press gives here pass as they are, the
// rest as typedchars.
int messagechars(uint32_t u, uint8_t out[4]);

// Tracks which keys are down, to tell auto-repeat from a new press, and the
// state that the Ctrl-state value and the left Shift query report.
class keytracker {
public:
    // A press: answers whether the key was already down (auto-repeat).
    bool press(uint32_t keycode, uint32_t keysym);
    void release(uint32_t keycode, uint32_t keysym);
    // The window lost the keyboard: nothing counts as held any more.
    void clear();
    // GetKeyState(VK_CONTROL) as a window sees it: negative while either Ctrl
    // key is down, lowest bit toggled by every new Ctrl press.
    int32_t ctrlstate() const;
    bool leftshift() const { return lshift; }
    bool shift() const { return lshift || rshift; }

private:
    bool down[256] = {};
    bool lctrl = false, rctrl = false, lshift = false, rshift = false;
    bool ctrltoggle = false;
};
