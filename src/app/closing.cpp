// Closing the window ends the process, and with it the text, which is often
// the only copy of a long capture, and any file send still going out.
#include "app/daviddlg.h"
#include "app/bitmapwin.h"
#include "base/uilock.h"
#include "editor/editview.h"
#include "base/platform.h"
#include "transfer/sender.h"

bool mayclose() {
    uiguard guard(uilock());
    if (!theplatform) return true;
    if (sendbusy && !theplatform->askyesno("正在发送文件，确定退出吗？")) return false;
    editview* e = mainwin ? mainwin->mainedit : nullptr;
    if (!e || !e->modified()) return true;
    switch (theplatform->askyesnocancel("保存当前的内容吗？")) {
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
