/*
 * Reads a typed line as hex bytes and words the message when that fails. parsehexline takes one
 * run of digits at a time, stops at the first fault and leaves its kind and byte offset in the
 * hexline; hexfaulttext then needs that result with the same line, to turn the offset into a
 * character position. Text is read as unsigned bytes, so GBK bytes compare as 0x80 and above.
 */
#include "options/hexsend.h"
#include <cstdio>

namespace {
int digit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool separator(uint8_t c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }
} // namespace

hexline parsehexline(const char* s, int32_t n, uint8_t* out) {
    hexline r;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s);
    int32_t i = 0;
    while (i < n) {
        if (separator(p[i])) {
            i++;
            continue;
        }
        int32_t start = i;
        bool prefix = p[i] == '0' && i + 1 < n && (p[i + 1] == 'x' || p[i + 1] == 'X');
        if (prefix) i += 2;
        int32_t run = i;
        while (i < n && digit(p[i]) >= 0) i++;
        if (i < n && !separator(p[i])) {
            r.fault = hexfault::notdigit;
            r.at = i;
            return r;
        }
        if (i == run) {
            r.fault = hexfault::emptyprefix;
            r.at = start;
            return r;
        }
        // Checked before the run writes anything, since digits pair from its start: in "0x123" the
        // fault is at offset 4, the 3.
        if ((i - run) % 2) {
            r.fault = hexfault::odd;
            r.at = i - 1;
            return r;
        }
        for (int32_t k = run; k < i; k += 2) out[r.count++] = uint8_t(digit(p[k]) << 4 | digit(p[k + 1]));
    }
    return r;
}

void hexfaulttext(const hexline& r, const char* line, int32_t n, char* out, int32_t cap) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(line);
    int32_t chars = 1;
    // A pair counts once: with one GBK pair before the fault, r.at is 2, the loop runs once and
    // chars ends at 2.
    for (int32_t i = 0; i < r.at && i < n; i++, chars++)
        if (p[i] >= 0x80 && i + 1 < r.at) i++;
    char shown[3] = {0, 0, 0};
    if (r.at < n) {
        shown[0] = char(p[r.at]);
        if (p[r.at] >= 0x80 && r.at + 1 < n) shown[1] = char(p[r.at + 1]);
    }
    switch (r.fault) {
    case hexfault::notdigit:
        std::snprintf(out, size_t(cap), "十六进制有误：第%d个字符“%s”不是十六进制数字", chars, shown);
        break;
    case hexfault::odd:
        std::snprintf(out, size_t(cap), "十六进制有误：第%d个字符“%s”缺少配对的数字", chars, shown);
        break;
    case hexfault::emptyprefix:
        std::snprintf(out, size_t(cap), "十六进制有误：第%d个字符起的0x后面没有数字", chars);
        break;
    default:
        if (cap > 0) out[0] = 0;
        break;
    }
}
