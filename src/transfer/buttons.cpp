// The router's handling of "发送文件" and "停止发送" (window thread, ui lock held).
#include "transfer/buttons.h"
#include "base/platform.h"
#include "base/status.h"
#include "base/textconv.h"
#include "transfer/sender.h"
#include "transfer/transfer.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

void sendfilebutton() {
    if (sendbusy) {
        // sendpath still holds the running send's path: it is only rewritten
        // once that send has ended.
        char text[sendpathcapacity + 64];
        std::snprintf(text, sizeof text, "正在发送文件%s，请等待", utf8togbk(sendpath).c_str());
        statusio.show(text, 1);
        return;
    }
    statusio.show("按下发送按钮", 1);
    std::string path;
    if (!theplatform || !theplatform->openfiledialog("所有文件(*.*)|*.*||", "", path)) return;
    // A path is never cut: one the system cannot take, or a file that is not
    // a regular one, is refused before any worker starts.
    if (!sendable(path.c_str())) return;
    std::memset(sendpath, 0, sizeof sendpath);
    std::memcpy(sendpath, path.data(), path.size());
    char text[sendpathcapacity + 64];
    std::snprintf(text, sizeof text, "请稍等，正在发送文件%s", utf8togbk(sendpath).c_str());
    statusio.show(text, 1);
    sendbusy = true;
    try {
        std::thread(sendfilethread, sendpath).detach();
    } catch (const std::system_error&) {
        // No thread could be started: nothing is sending.
        sendbusy = false;
        return;
    }
    statusio.show(text, 1);
}

void stopsendbutton() { transferstate.stoprequest = 1; }
