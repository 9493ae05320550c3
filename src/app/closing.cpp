// Closing the window ends the process, and with it the text, which is often
// the only copy of a long capture, and any file send still going out.
#include "app/context.h"
#include "base/platform.h"
#include "base/uilock.h"
#include "editor/editor.h"

namespace {
constexpr int closecancelms = 2000;   // a cancelled transfer gets this long to tell the peer
} // namespace

bool mayclose(context& ctx) {
    uiguard guard(uilock());
    platform* d = ctx.desktop;
    if (!d) return true;
    if (ctx.transfer.sendbusy && !d->askyesno("正在发送文件，确定退出吗？")) return false;
    if (ctx.modem.running()) {
        if (!d->askyesno("正在传输文件，确定退出吗？")) return false;
        // The peer is told (CAN) before the process ends.
        ctx.modem.stop();
        uiunlocked unlocked;
        ctx.modem.wait(closecancelms);
    }
    editor* e = ctx.win.edit;
    if (!e || !e->modified()) return true;
    switch (d->askyesnocancel("保存当前的内容吗？")) {
    case platform::answerno:
        return true;
    case platform::answeryes:
        // As "保存" does; a cancelled chooser or a failed save leaves the
        // text modified, and then the window stays.
        e->savecommand();
        return !e->modified();
    default:
        return false;
    }
}
