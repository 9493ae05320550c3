// The message log: every status-bar message (but the reports that come with
// each read, write or cursor move) as one UTF-8 line "HH:MM:SS.mmm <message>",
// so that a user who started lumi from a terminal has its history. lumi
// writes it to standard error; it is off until a stream is given.
#pragma once
#include <atomic>
#include <cstdio>
#include <mutex>

class statuslog {
public:
    // The stream the log goes to; nullptr turns it off.
    void setstream(std::FILE* stream) { out = stream; }
    // Writes one GBK message as a line. Control characters in it become '?',
    // so that one message is always one line. Any thread.
    void write(const char* gbk);

private:
    std::atomic<std::FILE*> out{nullptr};
    std::mutex lock;   // one line at a time
};
