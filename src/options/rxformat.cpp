/*
 * Turns received bytes into the characters shown, with line stamps and hex pairs when asked.
 * format walks the bytes once and writes straight into the caller's room; linestart and lastlinems
 * carry the line state from one call to the next, so a line cut between reads gets one stamp.
 * stamp and seconds write at the pointer they are given and answer the one behind their last
 * character.
 */
#include "options/rxformat.h"
#include <cstring>

namespace {
const char digits[] = "0123456789ABCDEF";

char* stamp(char* o, const char* clock) {
    *o++ = '[';
    for (int i = 0; i < stamplength - 3; i++) *o++ = clock[i];
    *o++ = ']';
    *o++ = ' ';
    return o;
}

// "[+s.mmm] " or "[s.mmm] ", seconds without leading zeros.
char* seconds(char* o, int64_t ms, bool plus) {
    if (ms < 0) ms = 0;
    if (ms > stampmaxms) ms = stampmaxms;
    *o++ = '[';
    if (plus) *o++ = '+';
    char whole[12];
    int k = 0;
    int64_t s = ms / 1000;
    // Digits come out lowest first and are copied back in reverse; the cap above leaves at most
    // seven, 9999999, and 0 still gives one.
    do {
        whole[k++] = char('0' + s % 10);
        s /= 10;
    } while (s > 0);
    while (k > 0) *o++ = whole[--k];
    int32_t m = int32_t(ms % 1000);
    *o++ = '.';
    *o++ = char('0' + m / 100);
    *o++ = char('0' + m / 10 % 10);
    *o++ = char('0' + m % 10);
    *o++ = ']';
    *o++ = ' ';
    return o;
}
} // namespace

int32_t rxformat::format(const uint8_t* in, int32_t n, const char* clock, char* out, int64_t nowms) {
    char* o = out;
    for (int32_t i = 0; i < n; i++) {
        uint8_t b = in[i];
        if (stamps && linestart) {
            switch (form) {
            case stampform::time: o = stamp(o, clock); break;
            case stampform::delta: o = seconds(o, nowms - lastlinems, true); break;
            case stampform::elapsed: o = seconds(o, nowms - connectms, false); break;
            }
            // Kept in each form, not just delta, so a change of form finds when the line before
            // began.
            lastlinems = nowms;
        }
        linestart = b == '\n';
        if (hex) {
            *o++ = digits[b >> 4];
            *o++ = digits[b & 15];
            *o++ = ' ';
            if (b == '\n') {
                *o++ = '\r';
                *o++ = '\n';
            }
        } else {
            *o++ = char(b);
        }
    }
    return int32_t(o - out);
}

bool stampformnamed(const char* name, stampform* form) {
    static const struct {
        const char* name;
        stampform form;
    } forms[] = {{"time", stampform::time}, {"delta", stampform::delta}, {"elapsed", stampform::elapsed}};
    for (const auto& f : forms)
        if (!std::strcmp(name, f.name)) {
            *form = f.form;
            return true;
        }
    return false;
}
