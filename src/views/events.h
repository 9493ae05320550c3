// The events the window routes to its views (the type argument of
// view::event and the window's dispatch), the ids of the button bar's
// buttons, and the key and character codes the views look at.
#pragma once
#include <cstdint>

// Event types; a..e as the event gives them.
enum eventtype : int32_t {
    eventlbuttondown = 0,   // a x, b y, c flags
    eventmousemove = 1,     // a x, b y, c flags
    eventmousewheel = 2,    // a x, b y, c flags, d delta
    eventkeydown = 100,     // a virtual key, b key flags, c repeat, d ctrl state
    eventchar = 101,        // a character byte (signed), b key flags, c repeat
    eventbutton = 300,      // + the button's index: the button was clicked
};

// The buttons of the bar, in their order; each one's event is its id.
enum buttonid : int32_t {
    buttonload = eventbutton,   // "读入"
    buttonsave,                 // "保存"
    buttonsaveas,               // "另存"
    buttonclear,                // "清空"
    buttoncopy,                 // "复制"
    buttonpaste,                // "粘贴"
    buttoncut,                  // "剪切"
    buttonconnect,              // "连接"
    buttondisconnect,           // "断开"
    buttonsendfile,             // "发送文件"
    buttonstopsend,             // "停止发送"
};

// Virtual-key codes of eventkeydown. Letters and digits are their capital
// ASCII codes; the function keys, the keypad's digits and its operators run
// on from vkf1, vknumpad0 and vkmultiply.
enum vkcode : int32_t {
    vkcancel = 3, vkback = 8, vktab = 9, vkclear = 12, vkreturn = 13, vkshift = 16,
    vkcontrol = 17, vkmenu = 18, vkpause = 19, vkcapital = 20, vkescape = 27, vkspace = 32,
    vkprior = 33, vknext = 34, vkend = 35, vkhome = 36, vkleft = 37, vkup = 38, vkright = 39,
    vkdown = 40, vkselect = 41, vkexecute = 43, vksnapshot = 44, vkinsert = 45, vkdelete = 46,
    vkhelp = 47, vklwin = 91, vkrwin = 92, vkapps = 93, vknumpad0 = 96, vkmultiply = 106, vkadd = 107, vksubtract = 109,
    vkf1 = 112, vknumlock = 144, vkscroll = 145,
    vksemicolon = 186, vkplus = 187, vkcomma = 188, vkminus = 189, vkperiod = 190,
    vkslash = 191, vkbackquote = 192, vkopenbracket = 219, vkbackslash = 220,
    vkclosebracket = 221, vkquote = 222, vkoem102 = 226,
};
// F3: find the next match (with Shift the previous one).
constexpr int32_t vkf3 = vkf1 + 2;
// The key flags of eventkeydown: the key's scan code in the low byte, and
// these bits.
enum keyflag : int32_t {
    keyextended = 0x100,   // a key of the extended block (cursor keys, right Ctrl...)
    keyalt = 0x2000,       // Alt is down
    keywasdown = 0x4000,   // a repeat: the key was down already
    keyreleased = 0xC000,  // the key goes up (it was down)
};
// The key flags of the right Shift key going down.
constexpr int32_t rightshiftflags = 0x36;

// Control characters of eventchar.
enum controlchar : int32_t {
    ctrlc = 3, ctrlf = 6, charbackspace = 8, chartab = 9, charlinefeed = 10, charreturn = 13, ctrlv = 22,
    ctrlx = 24, charescape = 27, charfs = 28, chargs = 29, chardelete = 127,
};
// Ctrl with a letter types the letter's code less this (Ctrl+A is 1).
constexpr int32_t ctrlletteroffset = 'A' - 1;
