#include "editor/findtext.h"
#include <algorithm>
#include <bit>
#include <cstring>

// The eight-bytes-at-a-time scans take the first byte in memory as the
// lowest of the word.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr uint64_t ones = 0x0101010101010101ull, tops = 0x8080808080808080ull;

struct lowertable {
    uint8_t to[256] = {};
    constexpr lowertable() {
        for (int32_t i = 0; i < 256; i++) to[i] = uint8_t(i >= 'A' && i <= 'Z' ? i + 32 : i);
    }
};
constexpr lowertable lower;

constexpr bool letter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

struct needlekey;
bool matchesat(const uint8_t* t, int32_t n, int32_t p, const needlekey& k);

// The needle made ready: its bytes with letters in lower case, and the
// tables that let the text be read once, forward or backward, however much
// of the needle matches at each place (Knuth, Morris and Pratt).
struct needlekey {
    const uint8_t* s;
    int32_t m;
    int32_t length;   // the bytes the tables cover: all, or the first findneedlelimit
    bool open;        // the needle ends in a first byte without its second
    uint8_t folded[findneedlelimit];
    // The longest proper border of the first (forward) or last (backward) q
    // folded bytes, for q = 1..length.
    int32_t border[findneedlelimit + 1];
    // Second bytes that are ASCII letters: folding let their other case
    // through, so they are compared as they are.
    int32_t seconds[findneedlelimit / 2];
    int32_t secondcount = 0;

    needlekey(const char* needle, int32_t bytes, bool backward)
        : s(reinterpret_cast<const uint8_t*>(needle)), m(bytes), length(std::min(bytes, findneedlelimit)) {
        open = false;
        for (int32_t k = 0; k < m;) {
            if (s[k] < 0x80) {
                k++;
            } else if (k + 1 < m) {
                if (k + 1 < length && letter(s[k + 1])) seconds[secondcount++] = k + 1;
                k += 2;
            } else {
                open = true;
                k++;
            }
        }
        for (int32_t k = 0; k < length; k++) folded[k] = lower.to[s[backward ? length - 1 - k : k]];
        border[1] = 0;
        for (int32_t q = 1, b = 0; q < length; q++) {
            while (b > 0 && folded[q] != folded[b]) b = border[b];
            if (folded[q] == folded[b]) b++;
            border[q + 1] = b;
        }
    }

    // Whether a place where the folded bytes match is a match: its second
    // bytes as they are, its end on a boundary, and past the tables' bytes
    // the rest of the needle.
    bool holds(const uint8_t* t, int32_t n, int32_t p) const {
        for (int32_t i = 0; i < secondcount; i++)
            if (t[p + seconds[i]] != s[seconds[i]]) return false;
        if (length < m) return matchesat(t, n, p, *this);
        return !open || p + m == n;
    }
};

// Whether the needle matches at p, a character boundary with p + m <= n.
// The needle's characters line up with the text's there: bytes compare
// equal or as the two cases of a letter, so each byte is a first byte in
// both or in neither.
bool matchesat(const uint8_t* t, int32_t n, int32_t p, const needlekey& k) {
    const uint8_t* u = t + p;
    bool second = false;
    for (int32_t i = 0; i < k.m; i++) {
        uint8_t a = k.s[i];
        if (second || a >= 0x80) {
            if (u[i] != a) return false;
            second = !second;
        } else if (lower.to[u[i]] != lower.to[a]) {
            return false;
        }
    }
    // A needle ending in a lone first byte would end inside the text's
    // character, unless the text ends there too.
    return !k.open || p + k.m == n;
}

// The first q in [i, end) with t[q] | mask == c; end when none.
int32_t scanforward(const uint8_t* t, int32_t i, int32_t end, uint8_t c, uint8_t mask) {
    if (i >= end) return end;
    if (mask == 0) {
        const void* q = std::memchr(t + i, c, size_t(end - i));
        return q ? int32_t(static_cast<const uint8_t*>(q) - t) : end;
    }
    // A byte equal to c after the OR leaves a zero byte in x, which
    // (x - 0x01..) & ~x marks with its top bit; the lowest mark is exact.
    const uint64_t m8 = ones * mask, c8 = ones * c;
    while (end - i >= 8) {
        uint64_t x;
        std::memcpy(&x, t + i, 8);
        x = (x | m8) ^ c8;
        uint64_t z = (x - ones) & ~x & tops;
        if (z) return i + std::countr_zero(z) / 8;
        i += 8;
    }
    while (i < end && (t[i] | mask) != c) i++;
    return i;
}

// The last q in [lo, i) with t[q] | mask == c; -1 when none.
int32_t scanbackward(const uint8_t* t, int32_t lo, int32_t i, uint8_t c, uint8_t mask) {
    const uint64_t m8 = ones * mask, c8 = ones * c;
    while (i - lo >= 8) {
        uint64_t x;
        std::memcpy(&x, t + i - 8, 8);
        x = (x | m8) ^ c8;
        // Marks above the lowest may be false: the word is then looked at
        // byte by byte.
        if ((x - ones) & ~x & tops) break;
        i -= 8;
    }
    while (i > lo) {
        if ((t[--i] | mask) == c) return i;
    }
    return -1;
}

// Tells which positions begin a character, asked in increasing order.
// Every position after a byte below 0x80 begins one; from there (or from a
// known boundary) the bytes of 0x80 and above go in pairs.
struct forwardwalk {
    const uint8_t* t;
    int32_t sure;   // begins a character, and is at or before the next position asked

    bool begins(int32_t p) {
        int32_t q = p;
        while (q > sure && t[q - 1] >= 0x80) q--;
        bool b = ((p - q) & 1) == 0;
        // Not a boundary: p is the second byte of a pair, so p + 1 is one.
        sure = b ? p : p + 1;
        return b;
    }
};

// The same, asked in decreasing order: the run of bytes of 0x80 and above
// that holds the last position asked is remembered.
struct backwardwalk {
    const uint8_t* t;
    int32_t known;       // begins a character
    int32_t low = 0;     // begins a character, and every byte from it to high is 0x80 or above
    int32_t high = -1;

    bool begins(int32_t p) {
        if (p < low || p > high) {
            int32_t floor = p >= known ? known : 0;
            int32_t q = p;
            while (q > floor && t[q - 1] >= 0x80) q--;
            low = q;
            high = p;
        }
        return ((p - low) & 1) == 0;
    }
};

// Calls take(p) for each match beginning in [start, stop), in order, until
// it answers true. sure begins a character and is at or before start.
template <class Take>
void eachforward(const uint8_t* t, int32_t n, const needlekey& k, int32_t start, int32_t stop, int32_t sure,
                 Take take) {
    forwardwalk walk{t, sure};
    const uint8_t first = k.folded[0], mask = letter(first) ? 0x20 : 0;
    int32_t end = std::min(n, stop + k.length - 1);   // past the last byte the tables look at
    int32_t q = 0;                                    // folded bytes matched so far
    for (int32_t i = start; i < end; i++) {
        if (q == 0) {
            // Nothing under way: on to the next byte a match can begin with.
            i = scanforward(t, i, stop, first, mask);
            if (i >= stop) return;
        }
        uint8_t b = lower.to[t[i]];
        while (q > 0 && k.folded[q] != b) q = k.border[q];
        if (k.folded[q] == b) q++;
        if (q == k.length) {
            int32_t p = i - k.length + 1;
            // A shorter border may have begun at or past stop.
            if (p < stop && walk.begins(p) && k.holds(t, n, p) && take(p)) return;
            q = k.border[q];
        }
    }
}

// The last match beginning in [lo, hi); -1 when none. The text is read
// backward against the needle's bytes from its last.
int32_t backward(const uint8_t* t, int32_t n, const needlekey& k, int32_t lo, int32_t hi, int32_t known) {
    backwardwalk walk{t, known};
    const uint8_t last = k.folded[0], mask = letter(last) ? 0x20 : 0;
    int32_t q = 0;
    for (int32_t i = hi + k.length - 1; i > lo;) {
        if (q == 0) {
            i = scanbackward(t, lo + k.length - 1, i, last, mask);
            if (i < 0) return -1;
        } else {
            i--;
        }
        uint8_t b = lower.to[t[i]];
        while (q > 0 && k.folded[q] != b) q = k.border[q];
        if (k.folded[q] == b) q++;
        if (q == k.length) {
            if (i < hi && walk.begins(i) && k.holds(t, n, i)) return i;
            q = k.border[q];
        }
    }
    return -1;
}

bool searchable(const char* text, int32_t n, const char* needle, int32_t m) {
    return text && needle && m > 0 && m <= n;
}

} // namespace

found findnext(const char* text, int32_t n, const char* needle, int32_t m, int32_t from, int32_t known, bool wrap) {
    found r;
    if (!searchable(text, n, needle, m)) return r;
    const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
    needlekey k(needle, m, false);
    int32_t last = n - m + 1;   // past the last position a match can begin
    from = std::clamp(from, 0, n);
    if (known < 0 || known > from) known = 0;
    auto first = [&r](int32_t p) {
        r.at = p;
        return true;
    };
    eachforward(t, n, k, from, last, known, first);
    if (r.at < 0 && wrap) {
        eachforward(t, n, k, 0, std::min(from, last), 0, first);
        r.wrapped = r.at >= 0;
    }
    return r;
}

found findprevious(const char* text, int32_t n, const char* needle, int32_t m, int32_t before, int32_t known,
                   bool wrap) {
    found r;
    if (!searchable(text, n, needle, m)) return r;
    const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
    needlekey k(needle, m, true);
    int32_t last = n - m + 1;
    before = std::clamp(before, 0, n);
    if (known < 0 || known > before) known = 0;
    r.at = backward(t, n, k, 0, std::min(before, last), known);
    if (r.at < 0 && wrap) {
        r.at = backward(t, n, k, before, last, known);
        r.wrapped = r.at >= 0;
    }
    return r;
}

findcount countmatches(const char* text, int32_t n, const char* needle, int32_t m, int32_t at) {
    findcount c;
    if (!searchable(text, n, needle, m)) return c;
    needlekey k(needle, m, false);
    eachforward(reinterpret_cast<const uint8_t*>(text), n, k, 0, n - m + 1, 0, [&](int32_t p) {
        c.total++;
        if (p < at) c.before++;
        return false;
    });
    return c;
}
