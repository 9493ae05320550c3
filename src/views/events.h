// The events the window routes to its views (the type argument of
// amyview::event and the window's dispatch), the ids of the button bar's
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

// Virtual-key codes of eventkeydown.
enum vkcode : int32_t {
    vkback = 8, vktab = 9, vkclear = 12, vkreturn = 13, vkshift = 16, vkescape = 27,
    vkprior = 33, vknext = 34, vkend = 35, vkhome = 36, vkleft = 37, vkup = 38, vkright = 39,
    vkdown = 40, vkdelete = 46, vkopenbracket = 219, vkbackslash = 220, vkclosebracket = 221,
};
// The key flags of the right Shift key going down.
constexpr int32_t rightshiftflags = 0x36;

// Control characters of eventchar.
enum controlchar : int32_t {
    ctrlc = 3, charbackspace = 8, charreturn = 13, ctrlv = 22, ctrlx = 24, charescape = 27,
};
