#include "draw/surface.h"
#include "views/events.h"
#include "ime/imestrip.h"
#include "views/host.h"
#include <cstring>

namespace {
constexpr size_t labelreach = 180;   // a list's labels are looked for in its first bytes
} // namespace

candidatelist::candidatelist(int32_t first, int32_t last, uint8_t* shown)
    : firstdigit(first), lastdigit(last), shown(shown) {
    clearcandidates();
}

void candidatelist::clearcandidates() {
    memset(lengths, 0, sizeof lengths);
    memset(text, 0, sizeof text);
    for (int32_t d = firstdigit, i = 0; d <= lastdigit; d++) text[i++] = char('0' + d);
}

void candidatelist::setcandidate(char label, const char* p, int32_t n) {
    int32_t d = label - '0';
    if (d < firstdigit || d > lastdigit || n < 0) return;
    char* at = static_cast<char*>(memchr(text, label, labelreach));
    if (!at) return;
    int32_t len = int32_t(strnlen(text, textsize));
    int32_t old = lengths[d];
    // Keep the terminating zero inside the buffer.
    if (len - old + n >= textsize) return;
    char* tail = at + 1 + old;
    memmove(at + 1 + n, tail, size_t(text + len + 1 - tail));
    memcpy(at + 1, p, size_t(n));
    lengths[d] = n;
}

void candidatelist::draw() {
    if (!target) return;
    clearview();
    int32_t len = int32_t(strnlen(text, textsize));
    fitwidth = cellwidth;
    if (len > 0 && cellwidth * len > right - left) fitwidth = (right - left) / len;
    if (2 * fitwidth >= 2 && 2 * fitwidth <= maxcellsize) {
        target->color = 0xFF000000;
        drawstring(px(2), px(1), text, 2 * fitwidth, px(24));
    }
}

bool candidatelist::event(int32_t type, int32_t a, int32_t b, int32_t, int32_t, int32_t) {
    if (!*shown) {
        clearcandidates();
        return false;
    }
    int32_t chosen = -1;
    if (type == eventlbuttondown) {
        // Only a click in the list's own strip chooses: the button bar above
        // and the editor below keep theirs while candidates are shown.
        if (b < top || b > bottom) return false;
        int32_t dx = a - left;
        for (int32_t d = firstdigit; d <= lastdigit && chosen < 0; d++) {
            const char* at = static_cast<const char*>(memchr(text, '0' + d, textsize));
            if (!at) continue;
            int32_t s = int32_t(at - text), e = s + 1 + lengths[d];
            if (fitwidth * s + px(2) < dx && dx < fitwidth * e + px(2)) chosen = d;
        }
    } else if (type == eventchar) {
        if (a >= '0' + firstdigit && a <= '0' + lastdigit) chosen = a - '0';
    }
    if (chosen < 0) return false;
    // Only the leading GBK bytes are the text; the code and spaces behind
    // them are there to be read.
    char out[textsize];
    int32_t n = 0;
    if (const char* at = static_cast<const char*>(memchr(text, '0' + chosen, textsize))) {
        for (int32_t i = 0; i < lengths[chosen] && (uint8_t(at[1 + i]) & 0x80); i++) out[n++] = at[1 + i];
    }
    for (int32_t i = 0; i < n; i++)
        host->dispatch(eventchar, int32_t(int8_t(out[i])), 0, 0, 0, 0);
    *shown = 0;
    clearcandidates();
    return true;
}
