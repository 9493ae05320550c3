#include "transfer/sender.h"
#include "app/textconv.h"
#include "platform/plainfile.h"
#include "transfer/frame.h"
#include "transfer/transfer.h"
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <thread>

char sendpath[sendpathcapacity];
std::atomic<bool> sendbusy{false};

namespace {

void report(const char* text, int left, bool frequent = false) {
    if (transferio.status) transferio.status(text, left, frequent);
}

bool sendbytes(const void* p, size_t n) { return transferio.write && transferio.write(p, n); }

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
        report("error to send wenhao", 1);
        return false;
    }

    struct stat st {};
    if (stat(path, &st) != 0) {
        report("get stat error!", 1);
        return false;
    }
    // Paths are the file system's UTF-8; the line and the status bar speak
    // GBK, so the name in the header (and the identity made from it) and
    // every message use the GBK form.
    const std::string shown = utf8togbk(path);
    const std::string name = utf8togbk(lastcomponent(path));
    char message[pathcapacity + 64] = {};
    if (st.st_size > maxtransfersize) {
        // The receiver would refuse it; say so here instead of sending frames
        // that nobody keeps.
        std::snprintf(message, sizeof message, "文件%s太大，无法发送", shown.c_str());
        report(message, 1);
        return false;
    }
    std::string timetext = modtimetext(st.st_mtime);
    int64_t id = transferidentity(int64_t(int32_t(st.st_size)), name.c_str(), timetext.c_str());

    uint8_t frame[framesize] = {};
    uint8_t record[statrecordsize];
    fillstatrecord(record, st);
    makeheader(frame, id, int64_t(st.st_size), name.c_str(), record);
    if (!sendbytes(frame, framesize)) {
        report("error to send rs232", 1);
        return false;
    }

    char waiting[pathcapacity + 64] = {};
    std::snprintf(waiting, sizeof waiting, "请稍等,正在发送文件%s...", shown.c_str());
    int64_t n = int64_t(st.st_size) / packetbytes + 1;

    plainopen why;
    int fd = openplainread(path, &why);
    if (fd < 0) {
        // Replaced by something else since it was looked at.
        if (why == plainopen::notregular) sendable(path);
        else report("error to open file", 1);
        return false;
    }
    for (int64_t k = 0; k < n; k++) {
        // A short last read leaves the previous frame's bytes behind the end
        // of the file; the receiver ignores them.
        if (readplain(fd, frame + framedata_at, packetbytes) <= 0) break;
        setindex(frame, k);
        if (!sendbytes(frame, framesize)) {
            closeplain(fd);
            report("error to send rs232", 1);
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
        report("error to send wenhao", 1);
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
