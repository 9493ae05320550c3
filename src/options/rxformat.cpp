#include "options/rxformat.h"

namespace {
const char digits[] = "0123456789ABCDEF";

char* stamp(char* o, const char* clock) {
    *o++ = '[';
    for (int i = 0; i < stamplength - 3; i++) *o++ = clock[i];
    *o++ = ']';
    *o++ = ' ';
    return o;
}
} // namespace

int32_t rxformat::format(const uint8_t* in, int32_t n, const char* clock, char* out) {
    char* o = out;
    for (int32_t i = 0; i < n; i++) {
        uint8_t b = in[i];
        if (stamps && linestart) o = stamp(o, clock);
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
