/*
 * Messages pass through one locked buffer: write stamps and converts a message and copies it into
 * lines; the thread in run swaps that buffer with writing and does the stream output with the lock
 * released. The condition wake tells the thread of work or of the end, and done tells setstream,
 * drain and the destructor how far it has come. The thread starts with the first stream given.
 */
#include "app/statuslog.h"
#include "base/clock.h"
#include "base/textconv.h"
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {
constexpr int closingwaitms = 500;   // how long a closing log waits for its last lines
}

struct statuslog::queue {
    std::mutex lock;
    std::condition_variable wake;    // lines or the end for the thread
    std::condition_variable done;    // the thread wrote out what it took, or ended
    std::FILE* out = nullptr;
    std::vector<char> lines = std::vector<char>(logqueue);   // queued bytes, allocated once
    size_t used = 0;
    std::vector<char> writing = std::vector<char>(logqueue); // what the thread writes now
    uint64_t missing = 0;            // dropped lines not yet said in the log
    uint64_t droppedtotal = 0;
    bool busy = false;               // the thread is writing
    bool quit = false;
    bool ended = false;
    std::thread thread;

    // busy counts here because the swap sets used to 0 while the bytes are still on their way to
    // the stream.
    bool idle() const { return used == 0 && missing == 0 && !busy; }

    // The pointer is taken by value, so a detached thread keeps the queue alive after the
    // statuslog is gone.
    static void run(std::shared_ptr<queue> q) {
        std::unique_lock<std::mutex> lk(q->lock);
        for (;;) {
            q->wake.wait(lk, [&] { return q->quit || q->used > 0 || q->missing > 0; });
            // With nothing queued, the wait returns only for quit, so lines left at closing are
            // written before the thread ends.
            if (q->used == 0 && q->missing == 0) break;
            std::FILE* f = q->out;
            size_t n = q->used;
            q->writing.swap(q->lines);
            q->used = 0;
            std::string note;
            if (q->missing) {
                char when[clocktextsize];
                clocktext(when);
                char text[96];
                std::snprintf(text, sizeof text, "消息记录写不出，丢弃了%llu行", (unsigned long long)q->missing);
                note = std::string(when) + " " + gbktoutf8(text) + "\n";
                q->missing = 0;
            }
            q->busy = true;
            lk.unlock();
            // The only place the stream is waited on.
            if (f) {
                std::fwrite(q->writing.data(), 1, n, f);
                std::fwrite(note.data(), 1, note.size(), f);
                std::fflush(f);
            }
            lk.lock();
            q->busy = false;
            q->done.notify_all();
        }
        q->ended = true;
        q->done.notify_all();
    }
};

statuslog::statuslog() : state(std::make_shared<queue>()) {}

statuslog::~statuslog() {
    std::unique_lock<std::mutex> lk(state->lock);
    state->quit = true;
    state->wake.notify_all();
    if (!state->thread.joinable()) return;
    bool ended = state->done.wait_for(lk, std::chrono::milliseconds(closingwaitms), [&] { return state->ended; });
    // Moved out of the queue first: a std::thread destroyed while still joinable terminates the
    // process, and a detached thread may be the last owner of the queue.
    std::thread t = std::move(state->thread);
    lk.unlock();
    if (ended) t.join();
    else t.detach();   // it holds the queue; the process ends it
}

void statuslog::setstream(std::FILE* stream) {
    std::unique_lock<std::mutex> lk(state->lock);
    if (stream && !state->thread.joinable()) {
        try {
            state->thread = std::thread(queue::run, state);
        } catch (const std::system_error&) {
            return;   // no thread: the log stays off
        }
    }
    // out still names the old stream during this wait, so no line queued for it reaches the new
    // one.
    state->done.wait(lk, [&] { return state->idle() || state->ended; });
    state->out = stream;
}

void statuslog::drain() {
    std::unique_lock<std::mutex> lk(state->lock);
    state->done.wait(lk, [&] { return !state->thread.joinable() || state->idle() || state->ended; });
}

uint64_t statuslog::dropped() {
    std::lock_guard<std::mutex> lk(state->lock);
    return state->droppedtotal;
}

void statuslog::write(const char* gbk) {
    if (!gbk) return;
    {
        std::lock_guard<std::mutex> lk(state->lock);
        if (!state->out) return;
    }
    char when[clocktextsize];
    clocktext(when);
    std::string line = when;
    line += ' ';
    line += gbktoutf8(gbk);
    // The time takes 12 characters and the space one more, which makes clocktextsize (13) the
    // index of the message's first byte.
    for (size_t i = clocktextsize; i < line.size(); i++)
        if (uint8_t(line[i]) < 0x20 || line[i] == 0x7F) line[i] = '?';
    line += '\n';
    std::lock_guard<std::mutex> lk(state->lock);
    // Checked again because setstream may have turned the log off while the lock was free for the
    // conversion.
    if (!state->out) return;
    queue& q = *state;
    // A line goes in whole or not at all: with 65530 bytes used, a line of 20 is dropped, since
    // 65550 exceeds 65536.
    if (q.used + line.size() > q.lines.size()) {
        q.missing++;
        q.droppedtotal++;
    } else {
        std::copy(line.begin(), line.end(), q.lines.begin() + long(q.used));
        q.used += line.size();
    }
    q.wake.notify_one();
}
