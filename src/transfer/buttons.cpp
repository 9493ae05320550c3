// The router's handling of "发送文件" and "停止发送" (window thread, ui lock held).
#include "transfer/buttons.h"
#include "base/platform.h"
#include "base/textconv.h"
#include "transfer/sender.h"
#include "transfer/transfer.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

namespace {
void say(transferrecord& s, const char* text) {
    if (s.link) s.link->status(text, 1, false);
}
} // namespace

void sendfilebutton(transferrecord& s, platform* desktop) {
    if (s.sendbusy) {
        // sendpath still holds the running send's path: it is only rewritten
        // once that send has ended.
        char text[sendpathcapacity + 64];
        std::snprintf(text, sizeof text, "正在发送文件%s，请等待", utf8togbk(s.sendpath).c_str());
        say(s, text);
        return;
    }
    say(s, "按下发送按钮");
    std::string path;
    if (!desktop || !desktop->openfiledialog("所有文件(*.*)|*.*||", "", path)) return;
    // A path is never cut: one the system cannot take, or a file that is not
    // a regular one, is refused before any worker starts.
    if (!sendable(s, path.c_str())) return;
    std::memset(s.sendpath, 0, sizeof s.sendpath);
    std::memcpy(s.sendpath, path.data(), path.size());
    char text[sendpathcapacity + 64];
    std::snprintf(text, sizeof text, "请稍等，正在发送文件%s", utf8togbk(s.sendpath).c_str());
    say(s, text);
    s.sendbusy = true;
    try {
        std::thread(sendfilethread, &s).detach();
    } catch (const std::system_error&) {
        // No thread could be started: nothing is sending.
        s.sendbusy = false;
        return;
    }
    say(s, text);
}

void stopsendbutton(transferrecord& s) { s.stoprequest = 1; }
