#include "transfer/sender.h"
#include "base/textconv.h"
#include "base/oserror.h"
#include "base/plainfile.h"
#include "transfer/frame.h"
#include "transfer/transfer.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

char sendpath[sendpathcapacity];
std::atomic<bool> sendbusy{false};

namespace {

void report(const char* text, int left, bool frequent = false) {
    if (transferio.status) transferio.status(text, left, frequent);
}

// The cause of the last failure, 0 when the line said nothing about it.
thread_local int lasterror = 0;

bool sendbytes(const void* p, size_t n) {
    errno = 0;
    if (transferio.write && transferio.write(p, n)) return true;
    lasterror = errno;
    return false;
}

// A failure's text, followed by its cause where one is known.
void fail(const char* text, int err) {
    if (err == 0) {
        report(text, 1);
        return;
    }
    std::string line = std::string(text) + "：" + oserrortext(err);
    report(line.c_str(), 1);
}

bool sendquestionlines() {
    for (int i = 0; i < questionlines; i++)
        if (!sendbytes(questionline, questionlinebytes)) return false;
    return true;
}

} // namespace

bool sendable(const char* path) {
    char message[pathcapacity + 64];
    switch (plainkind(path)) {
    case plainopen::toolong: report("路径太长，最多4095字节", 1); return false;
    case plainopen::notregular:
        std::snprintf(message, sizeof message, "%s不是普通文件", utf8togbk(path).c_str());
        report(message, 1);
        return false;
    default: return true;
    }
}

bool sendfile(const char* path, int pausems) {
    if (!transferio.haveline || !transferio.haveline()) return false;
    transferstate.stoprequest = 0;
    // Only a regular file is sent, and nothing goes out for anything else: a
    // pipe would hold the worker until some writer came along.
    if (!sendable(path)) return false;
    if (!sendquestionlines()) {
        fail("error to send wenhao", lasterror);
        return false;
    }

    fileinfo st;
    if (!fileinfoof(path, &st)) {
        fail("get stat error!", errno);
        return false;
    }
    // Paths are the file system's UTF-8; the line and the status bar speak
    // GBK, so the name in the header (and the identity made from it) and
    // every message use the GBK form.
    const std::string shown = utf8togbk(path);
    const std::string name = utf8togbk(lastcomponent(path));
    char message[pathcapacity + 64] = {};
    if (st.size > maxtransfersize) {
        // The receiver would refuse it; say so here instead of sending frames
        // that nobody keeps.
        std::snprintf(message, sizeof message, "文件%s太大，无法发送", shown.c_str());
        report(message, 1);
        return false;
    }
    std::string timetext = modtimetext(st.mtime);
    int64_t id = transferidentity(int64_t(int32_t(st.size)), name.c_str(), timetext.c_str());

    uint8_t frame[framesize] = {};
    uint8_t record[statrecordsize];
    fillstatrecord(record, st);
    makeheader(frame, id, int64_t(st.size), name.c_str(), record);
    if (!sendbytes(frame, framesize)) {
        fail("error to send rs232", lasterror);
        return false;
    }

    char waiting[pathcapacity + 64] = {};
    std::snprintf(waiting, sizeof waiting, "请稍等,正在发送文件%s...", shown.c_str());
    int64_t n = int64_t(st.size) / packetbytes + 1;

    plainopen why;
    int fd = openplainread(path, &why);
    if (fd < 0) {
        // Replaced by something else since it was looked at.
        if (why == plainopen::notregular) sendable(path);
        else fail("error to open file", errno);
        return false;
    }
    for (int64_t k = 0; k < n; k++) {
        // A short last read leaves the previous frame's bytes behind the end
        // of the file; the receiver ignores them.
        if (readplain(fd, frame + framedata_at, packetbytes) <= 0) break;
        setindex(frame, k);
        if (!sendbytes(frame, framesize)) {
            closeplain(fd);
            fail("error to send rs232", lasterror);
            return false;
        }
        std::snprintf(message, sizeof message, "已发送%d%%", int32_t((k + 1) * 100 / n));
        report(message, 0, true);
        report(waiting, 1, true);
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(pausems));

    closeplain(fd);
    if (transferstate.stoprequest) {
        std::snprintf(message, sizeof message, "停止发送文件%s", shown.c_str());
        report(message, 1);
        return false;
    }
    if (!sendquestionlines()) {
        fail("error to send wenhao", lasterror);
        return false;
    }
    std::snprintf(message, sizeof message, "文件%s发送完毕", shown.c_str());
    report(message, 1);
    return true;
}

int sendfilethread(const char* path) {
    sendfile(path, sendpausems);
    sendbusy = false;
    return 0;
}
