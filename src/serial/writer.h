// The connection's writer. Typed lines and the receiver's answers are handed
// to it and go out on its own thread: whole, in the order they were handed,
// never inside a frame of a running file send (each write holds the port's
// write lock for the whole request, as each frame does), and each one is
// reported in the right pane once it has gone out or failed. The thread that
// hands a request on never waits for the line, so a line that takes no bytes
// cannot hold the window.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class connection;

constexpr size_t writerbacklog = size_t(16) << 20;   // bytes waiting; a request beyond fails at once

class writer {
public:
    explicit writer(connection* line) : line(line) {}
    // Writes nothing more: what waits is dropped, the thread ends.
    ~writer();
    writer(const writer&) = delete;
    writer& operator=(const writer&) = delete;

    // Hands count bytes over and returns at once; the thread puts them on
    // the line with the connection's writewhole and reports
    // "向%s发送%d个字节,%c,%d" or "向%s发送%d个字节失败". Any thread, with or
    // without the ui lock. The thread starts with the first request.
    void queue(const char* bytes, uint32_t count);

private:
    void run();
    bool start();
    void report(const char* bytes, uint32_t count, bool ok, int err);

    connection* line;
    std::mutex lock;
    std::condition_variable wake;   // a request came, or the end
    std::deque<std::string> pending;
    size_t pendingbytes = 0;
    bool ending = false;
    std::thread thread;
};
