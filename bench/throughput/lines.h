// The text pushed through the line in the throughput runs: numbered lines of
// ASCII, or of ASCII mixed with Chinese (GBK when compiled with
// -fexec-charset=GBK, as lumi's own code is).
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
