// Small helpers the tests over real files and real lines share.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
// <thread> brings the durations; <chrono> itself holds a literal that the
// GBK execution character set cannot take.
#include <thread>

// The whole content of a file, or "<missing>" when it cannot be opened.
inline std::string bytesof(const std::string& path) {
    std::string s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

// Polls f every 5 ms until it holds or ms milliseconds have passed (long by
// default: the sanitizer builds on a loaded machine are slow, and only a
// failing test waits that long).
template <class F> bool eventually(F f, int ms = 120000) {
    for (int t = 0; t < ms; t += 5) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return f();
}

// n bytes of every value in a fixed pseudo-random order, a different one for
// each seed: file contents that no framing or conversion leaves unchanged by
// accident.
inline std::string pattern(size_t n, unsigned seed) {
    std::string s(n, 0);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = char(x >> 24);
    }
    return s;
}
