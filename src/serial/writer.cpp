#include "serial/writer.h"
#include "base/status.h"
#include "base/uilock.h"
#include "base/oserror.h"
#include "serial/rs232.h"
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

// Lives, like its thread, until the process ends: a condition variable
// destroyed at exit would wait for the thread that is still waiting on it.
struct writerqueue {
    std::mutex lock;
    std::condition_variable wake;   // a request came
    std::deque<std::string> pending;
    size_t pendingbytes = 0;
};
writerqueue* const queue = new writerqueue;

// The report of one write, as the right pane has always shown it: the count
// asked for and the first byte, as a character and as a signed number.
// A failure says why (err, an errno value), a closed port included.
void report(const char* bytes, uint32_t count, bool ok, int err) {
    CLRS232* s = mainrs232.load();
    if (!s) return;
    uiguard guard(uilock());
    char text[portnamecapacity + 160];
    if (ok) {
        char first = count > 0 ? bytes[0] : 0;
        std::snprintf(text, sizeof text, "向%s发送%d个字节,%c,%d", s->portname, int(count), first, int(int8_t(first)));
        statusio.report(text, 0);   // one per write: not for the message log
    } else {
        std::snprintf(text, sizeof text, "向%s发送%d个字节失败：%s", s->portname, int(count), oserrortext(err));
        statusio.show(text, 0);
    }
}

void run() {
    for (;;) {
        std::string request;
        {
            std::unique_lock<std::mutex> lk(queue->lock);
            queue->wake.wait(lk, [] { return !queue->pending.empty(); });
            request.swap(queue->pending.front());
            queue->pending.pop_front();
            queue->pendingbytes -= request.size();
        }
        // A port closed since the request was handed on fails it, visibly.
        bool ok = rs232write(request.data(), request.size());
        report(request.data(), uint32_t(request.size()), ok, errno);
    }
}

bool startwriter() {
    static bool started = false;
    if (started) return true;
    try {
        std::thread(run).detach();
        started = true;
    } catch (const std::system_error&) {
    }
    return started;
}

} // namespace

void queuewrite(const char* bytes, uint32_t count) {
    {
        std::lock_guard<std::mutex> lk(queue->lock);
        if (startwriter() && queue->pendingbytes + count <= writerbacklog) {
            queue->pending.emplace_back(bytes, count);
            queue->pendingbytes += count;
            queue->wake.notify_one();
            return;
        }
    }
    // No writer, or the line has fallen this far behind: this one fails now.
    report(bytes, count, false, ENOBUFS);
}
