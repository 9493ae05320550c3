// The text pushed through the line in the throughput runs: numbered lines of
// ASCII, or of ASCII mixed with Chinese (GBK when compiled with
// -fexec-charset=GBK, as lumi's own code is), or of ASCII with every line
// coloured as ESP-IDF colours its log (an escape sequence before the text,
// a reset after it).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string throughputline(bool mixed, uint64_t i) {
    char b[160];
    if (mixed)
        std::snprintf(b, sizeof b, "%08llu 串口数据 rx=115200 接收文本显示测试 ok 汉字与ASCII混排 [%02llx]\r\n",
                      (unsigned long long)i, (unsigned long long)(i & 0xFF));
    else
        std::snprintf(b, sizeof b, "%08llu uart0: the quick brown fox jumps over the lazy dog [%02llx]\r\n",
                      (unsigned long long)i, (unsigned long long)(i & 0xFF));
    return b;
}

// Whole lines, at least bytes long.
inline std::string throughputtext(bool mixed, size_t bytes) {
    std::string t;
    t.reserve(bytes + 160);
    for (uint64_t i = 0; t.size() < bytes; i++) t += throughputline(mixed, i);
    return t;
}

// The ASCII line, coloured: information green, a warning yellow, an error
// red, as ESP-IDF prints its levels.
inline std::string throughputcolourline(uint64_t i) {
    static const char* level[] = {"\x1b[0;32mI", "\x1b[0;32mI", "\x1b[0;33mW", "\x1b[0;31mE"};
    char b[160];
    std::snprintf(b, sizeof b, "%s %08llu uart0: the quick brown fox jumps over the lazy dog [%02llx]\x1b[0m\r\n",
                  level[i % 4], (unsigned long long)i, (unsigned long long)(i & 0xFF));
    return b;
}

inline std::string throughputcolourtext(size_t bytes) {
    std::string t;
    t.reserve(bytes + 160);
    for (uint64_t i = 0; t.size() < bytes; i++) t += throughputcolourline(i);
    return t;
}
