#include "serial/writer.h"
#include "base/oserror.h"
#include "base/uilock.h"
#include "serial/connection.h"
#include <cerrno>
#include <cstdio>
#include <system_error>

writer::~writer() {
    {
        std::lock_guard<std::mutex> lk(lock);
        ending = true;
        pending.clear();
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
}

// The report of one write, as the right pane has always shown it: the count
// asked for and the first byte, as a character and as a signed number.
// A failure says why (err, an errno value), a closed port included.
void writer::report(const char* bytes, uint32_t count, bool ok, int err) {
    uiguard guard(uilock());
    char text[portnamecapacity + 160];
    if (ok) {
        char first = count > 0 ? bytes[0] : 0;
        std::snprintf(text, sizeof text, "向%s发送%d个字节,%c,%d", line->portlabel, int(count), first,
                      int(int8_t(first)));
        line->status->report(text, 0);   // one per write: not for the message log
    } else {
        // The writer's own limit has a cause of its own; the system's codes
        // have theirs.
        char limit[64];
        std::snprintf(limit, sizeof limit, "等待发送的数据太多（最多%dMB）", int(writerbacklog >> 20));
        std::snprintf(text, sizeof text, "向%s发送%d个字节失败：%s", line->portlabel, int(count),
                      err == ENOBUFS ? limit : oserrortext(err));
        line->status->show(text, 0);
    }
}

void writer::run() {
    for (;;) {
        std::string request;
        {
            std::unique_lock<std::mutex> lk(lock);
            wake.wait(lk, [this] { return ending || !pending.empty(); });
            if (ending) return;
            request.swap(pending.front());
            pending.pop_front();
            pendingbytes -= request.size();
        }
        // A port closed since the request was handed on fails it, visibly.
        bool ok = line->writewhole(request.data(), request.size());
        report(request.data(), uint32_t(request.size()), ok, errno);
    }
}

bool writer::start() {
    if (thread.joinable()) return true;
    try {
        thread = std::thread(&writer::run, this);
    } catch (const std::system_error&) {
    }
    return thread.joinable();
}

void writer::queue(const char* bytes, uint32_t count) {
    {
        std::lock_guard<std::mutex> lk(lock);
        if (start() && pendingbytes + count <= writerbacklog) {
            pending.emplace_back(bytes, count);
            pendingbytes += count;
            wake.notify_one();
            return;
        }
    }
    // No writer, or the line has fallen this far behind: this one fails now.
    report(bytes, count, false, ENOBUFS);
}
