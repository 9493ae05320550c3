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

namespace {

void report(transferrecord& s, const char* text, int left, bool frequent = false) {
    if (s.link) s.link->status(text, left, frequent);
}

// The cause of the last failure, 0 when the line said nothing about it.
thread_local int lasterror = 0;

bool sendbytes(transferrecord& s, const void* p, size_t n) {
    errno = 0;
    if (s.link && s.link->write(p, n)) return true;
    lasterror = errno;
    return false;
}

// A failure's text, followed by its cause where one is known.
void fail(transferrecord& s, const char* text, int err) {
    if (err == 0) {
        report(s, text, 1);
        return;
    }
    std::string line = std::string(text) + "：" + oserrortext(err);
    report(s, line.c_str(), 1);
}

bool sendquestionlines(transferrecord& s) {
    for (int i = 0; i < questionlines; i++)
        if (!sendbytes(s, questionline, questionlinebytes)) return false;
    return true;
}

} // namespace

bool sendable(transferrecord& s, const char* path) {
    char message[pathcapacity + 64];
    switch (plainkind(path)) {
    case plainopen::toolong: report(s, "路径太长，最多4095字节", 1); return false;
    case plainopen::notregular:
        std::snprintf(message, sizeof message, "%s不是普通文件", utf8togbk(path).c_str());
        report(s, message, 1);
        return false;
    default: return true;
    }
}

bool sendfile(transferrecord& s, const char* path, int pausems) {
    if (!s.link || !s.link->haveline()) return false;
    s.stoprequest = 0;
    // Only a regular file is sent, and nothing goes out for anything else: a
    // pipe would hold the worker until some writer came along.
    if (!sendable(s, path)) return false;
    if (!sendquestionlines(s)) {
        fail(s, "error to send wenhao", lasterror);
        return false;
    }

    fileinfo st;
    if (!fileinfoof(path, &st)) {
        fail(s, "get stat error!", errno);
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
        report(s, message, 1);
        return false;
    }
    std::string timetext = modtimetext(st.mtime);
    int64_t id = transferidentity(int64_t(int32_t(st.size)), name.c_str(), timetext.c_str());

    uint8_t frame[framesize] = {};
    uint8_t record[statrecordsize];
    fillstatrecord(record, st);
    makeheader(frame, id, int64_t(st.size), name.c_str(), record);
    if (!sendbytes(s, frame, framesize)) {
        fail(s, "error to send rs232", lasterror);
        return false;
    }

    char waiting[pathcapacity + 64] = {};
    std::snprintf(waiting, sizeof waiting, "请稍等,正在发送文件%s...", shown.c_str());
    int64_t n = int64_t(st.size) / packetbytes + 1;

    plainopen why;
    int fd = openplainread(path, &why);
    if (fd < 0) {
        // Replaced by something else since it was looked at.
        if (why == plainopen::notregular) sendable(s, path);
        else fail(s, "error to open file", errno);
        return false;
    }
    for (int64_t k = 0; k < n; k++) {
        // A short last read leaves the previous frame's bytes behind the end
        // of the file; the receiver ignores them.
        if (readplain(fd, frame + framedata_at, packetbytes) <= 0) break;
        setindex(frame, k);
        if (!sendbytes(s, frame, framesize)) {
            closeplain(fd);
            fail(s, "error to send rs232", lasterror);
            return false;
        }
        std::snprintf(message, sizeof message, "已发送%d%%", int32_t((k + 1) * 100 / n));
        report(s, message, 0, true);
        report(s, waiting, 1, true);
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(pausems));

    closeplain(fd);
    if (s.stoprequest) {
        std::snprintf(message, sizeof message, "停止发送文件%s", shown.c_str());
        report(s, message, 1);
        return false;
    }
    if (!sendquestionlines(s)) {
        fail(s, "error to send wenhao", lasterror);
        return false;
    }
    std::snprintf(message, sizeof message, "文件%s发送完毕", shown.c_str());
    report(s, message, 1);
    return true;
}

int sendfilethread(transferrecord* s) {
    sendfile(*s, s->sendpath, sendpausems);
    s->sendbusy = false;
    return 0;
}
