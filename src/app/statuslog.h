// The message log: every status-bar message (but the reports that come with
// each read, write or cursor move) as one UTF-8 line "HH:MM:SS.mmm <message>",
// so that a user who started lumi from a terminal has its history. lumi
// writes it to standard error; it is off until a stream is given.
//
// Nothing that shows a message ever waits on the stream: a terminal paused
// with Ctrl+S, or a pipe nobody reads, stops taking bytes, and the window
// that showed the message must still answer. write only queues the line
// (logqueue bytes at most); a thread of the log's own writes the queue out.
// A line that finds the queue full is dropped and counted, and the count
// is written where the lines went missing, as a line of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

constexpr size_t logqueue = size_t(64) << 10;   // bytes of lines waiting for the stream

class statuslog {
public:
    statuslog();
    // Waits a little for the lines still queued; a stream that takes
    // nothing is left to the log's thread, which ends with the process.
    ~statuslog();
    statuslog(const statuslog&) = delete;
    statuslog& operator=(const statuslog&) = delete;

    // The stream the log goes to; nullptr turns it off. The lines queued so
    // far go to the stream they were written for first: this waits until
    // they are out (call it where a stuck stream may hold the caller: at
    // start-up, in tests).
    void setstream(std::FILE* stream);
    // Queues one GBK message as a line, or drops it when the queue is full.
    // Control characters in it become '?', so that one message is always
    // one line. Any thread; never waits on the stream.
    void write(const char* gbk);
    // Waits until every line queued so far has been written (tests; the same
    // caution as setstream).
    void drain();
    // Lines dropped since the log was made.
    uint64_t dropped();

    struct queue;   // shared with the log's thread, which may outlive the log

private:
    std::shared_ptr<queue> state;
};
