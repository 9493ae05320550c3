#include "options/escapes.h"
#include <cstring>

namespace {

constexpr uint8_t esc = 0x1B;
constexpr uint8_t bel = 0x07;

// Squared distance weighted for the eye: green counts most, blue least.
constexpr int32_t distance(uint32_t rgb, int32_t r, int32_t g, int32_t b) {
    int32_t dr = int32_t(rgb >> 16) - r, dg = int32_t((rgb >> 8) & 0xFF) - g, db = int32_t(rgb & 0xFF) - b;
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

constexpr uint32_t colours[16] = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

constexpr uint8_t nearest(int32_t r, int32_t g, int32_t b) {
    uint8_t best = 0;
    int32_t bestd = distance(colours[0], r, g, b);
    for (uint8_t i = 1; i < 16; i++) {
        int32_t d = distance(colours[i], r, g, b);
        if (d < bestd) {
            bestd = d;
            best = i;
        }
    }
    return best;
}

// xterm's 256 colours: the 16, a 6x6x6 cube, 24 greys.
struct table256 {
    uint8_t to16[256] = {};
    constexpr table256() {
        constexpr int32_t level[6] = {0, 95, 135, 175, 215, 255};
        for (int32_t i = 0; i < 16; i++) to16[i] = uint8_t(i);
        for (int32_t i = 16; i < 232; i++) {
            int32_t c = i - 16;
            to16[i] = nearest(level[c / 36], level[c / 6 % 6], level[c % 6]);
        }
        for (int32_t i = 232; i < 256; i++) {
            int32_t v = 8 + 10 * (i - 232);
            to16[i] = nearest(v, v, v);
        }
    }
};
constexpr table256 map256;

// The bytes given to one call: the shown text and its colour changes.
struct sink {
    uint8_t* text;
    colourchange* changes;
    int32_t room;   // of changes
    int32_t length = 0;
    int32_t count = 0;
};

constexpr int32_t missing = -1;     // an empty parameter
constexpr int32_t largest = 9999;   // parameters saturate here

// The colour of "38;..." or "48;..." from the values after 38 or 48: in the
// colon form the sub-parameters (5:n, 2:r:g:b, 2:space:r:g:b), in the
// semicolon form the parameters that follow (5;n, 2;r;g;b). Answers how many
// values the colour took (the semicolon form uses them up) and sets found
// when they name one.
int32_t extended(const int32_t* v, int32_t count, bool colon, uint8_t& colour, bool& found) {
    found = false;
    if (count == 0) return 0;
    auto value = [](int32_t x) { return x == missing ? 0 : x; };
    if (v[0] == 5) {
        if (count < 2) return count;
        int32_t i = value(v[1]);
        if (i <= 255) {
            colour = map256.to16[i];
            found = true;
        }
        return 2;
    }
    if (v[0] == 2) {
        // 38:2:space:r:g:b names a colour space first; 38:2:r:g:b does not.
        int32_t at = colon && count >= 5 ? 2 : 1;
        if (count < at + 3) return count;
        int32_t r = value(v[at]), g = value(v[at + 1]), b = value(v[at + 2]);
        if (r <= 255 && g <= 255 && b <= 255) {
            colour = nearestrgb(r, g, b);
            found = true;
        }
        return at + 3;
    }
    return 1;
}

} // namespace

const uint32_t palette[16] = {
    colours[0], colours[1], colours[2],  colours[3],  colours[4],  colours[5],  colours[6],  colours[7],
    colours[8], colours[9], colours[10], colours[11], colours[12], colours[13], colours[14], colours[15],
};

uint8_t nearestof256(int32_t index) { return index >= 0 && index <= 255 ? map256.to16[index] : 0; }

uint8_t nearestrgb(int32_t r, int32_t g, int32_t b) { return nearest(r, g, b); }

namespace {

// Shows k bytes in the colour in force.
void put(escapefilter& f, sink& s, const uint8_t* bytes, int32_t k) {
    if (k <= 0) return;
    if (!(f.colour == f.shown)) {
        // Within the contract's room this never fills; past it the last
        // change takes the new colour so that the text after it is right.
        if (s.count == s.room) s.count--;
        s.changes[s.count++] = {s.length, f.colour};
        f.shown = f.colour;
    }
    std::memcpy(s.text + s.length, bytes, size_t(k));
    s.length += k;
}

// The held bytes were no sequence: they go out as text. An ESC that broke a
// string may begin the next sequence and stays held.
void giveup(escapefilter& f, sink& s) {
    int32_t keep = f.state == escapestate::stringescape ? 1 : 0;
    put(f, s, f.held, f.heldlength - keep);
    if (keep) {
        f.held[0] = esc;
        f.heldlength = 1;
        f.state = escapestate::escape;
    } else {
        f.heldlength = 0;
        f.state = escapestate::text;
    }
}

// ESC [ params m: held[2..heldlength) are the parameters.
void colourset(escapefilter& f) {
    int32_t values[escapelimit];
    bool sub[escapelimit];   // the value came after ':'
    int32_t count = 0;
    int32_t v = missing;
    bool colon = false;
    for (int32_t i = 2; i < f.heldlength; i++) {
        uint8_t b = f.held[i];
        if (b >= '0' && b <= '9') {
            v = v == missing ? b - '0' : v * 10 + (b - '0');
            if (v > largest) v = largest;
        } else if (b == ';' || b == ':') {
            values[count] = v;
            sub[count++] = colon;
            v = missing;
            colon = b == ':';
        } else {
            return;   // '<' '=' '>' '?': a private sequence ending in m, not a colour
        }
    }
    values[count] = v;
    sub[count++] = colon;

    textcolour c = f.colour;
    for (int32_t k = 0; k < count;) {
        int32_t p = values[k];
        int32_t end = k + 1;   // past this parameter's sub-parameters
        while (end < count && sub[end]) end++;
        if (p == missing || p == 0) c = textcolour{};
        else if (p == 1) c.bold = true;
        else if (p == 22) c.bold = false;
        else if (p >= 30 && p <= 37) c.fore = uint8_t(p - 30);
        else if (p >= 90 && p <= 97) c.fore = uint8_t(p - 90 + 8);
        else if (p == 39) c.fore = colourdefault;
        else if (p >= 40 && p <= 47) c.back = uint8_t(p - 40);
        else if (p >= 100 && p <= 107) c.back = uint8_t(p - 100 + 8);
        else if (p == 49) c.back = colournone;
        else if (p == 38 || p == 48) {
            uint8_t x = 0;
            bool found;
            if (end > k + 1) {
                extended(values + k + 1, end - k - 1, true, x, found);
            } else {
                end += extended(values + k + 1, count - k - 1, false, x, found);
            }
            if (found) (p == 38 ? c.fore : c.back) = x;
        }
        k = end;
    }
    f.colour = c;
}

void complete(escapefilter& f) {
    f.heldlength = 0;
    f.state = escapestate::text;
}

void hold(escapefilter& f, uint8_t b, escapestate next) {
    f.held[f.heldlength++] = b;
    f.state = next;
}

// One byte of a sequence being read. Answers false when the byte ended the
// sequence as text and must be read again in the state that leaves.
bool step(escapefilter& f, sink& s, uint8_t b) {
    if (f.heldlength == escapelimit) {
        giveup(f, s);
        return false;
    }
    switch (f.state) {
    case escapestate::escape:
        if (b == '[') hold(f, b, escapestate::control);
        else if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') hold(f, b, escapestate::string);
        else if (b >= 0x20 && b <= 0x2F) hold(f, b, escapestate::designation);
        else if (b >= 0x30 && b <= 0x7E) complete(f);
        else break;
        return true;
    case escapestate::designation:
        if (b >= 0x20 && b <= 0x2F) hold(f, b, escapestate::designation);
        else if (b >= 0x30 && b <= 0x7E) complete(f);
        else break;
        return true;
    case escapestate::control:
        if (b >= 0x30 && b <= 0x3F) hold(f, b, escapestate::control);
        else if (b >= 0x20 && b <= 0x2F) hold(f, b, escapestate::intermediate);
        else if (b >= 0x40 && b <= 0x7E) {
            if (b == 'm') colourset(f);
            complete(f);
        } else break;
        return true;
    case escapestate::intermediate:
        if (b >= 0x20 && b <= 0x2F) hold(f, b, escapestate::intermediate);
        else if (b >= 0x40 && b <= 0x7E) complete(f);
        else break;
        return true;
    case escapestate::string:
        if (b == bel) complete(f);
        else if (b == esc) hold(f, b, escapestate::stringescape);
        else if (b >= 0x20) hold(f, b, escapestate::string);
        else break;
        return true;
    case escapestate::stringescape:
        if (b == '\\') {
            complete(f);
            return true;
        }
        break;
    case escapestate::text:
        break;
    }
    giveup(f, s);
    return false;
}

} // namespace

escapeshown escapefilter::filter(const uint8_t* in, int32_t n, int64_t now, uint8_t* out, colourchange* changes) {
    escapeshown r;
    r.text = out;
    if (n <= 0) return r;
    if (heldlength == 0 && !std::memchr(in, esc, size_t(n))) {
        r.text = in;
        r.length = n;
        if (!(colour == shown)) {
            changes[0] = {0, colour};
            shown = colour;
            r.changes = 1;
        }
        lastbyte = now;
        return r;
    }
    sink s{out, changes, escapechangeroom(n)};
    if (heldlength && now - lastbyte >= escapetimeout) {
        put(*this, s, held, heldlength);
        heldlength = 0;
        state = escapestate::text;
    }
    lastbyte = now;
    int32_t i = 0;
    while (i < n) {
        if (state == escapestate::text) {
            const void* e = std::memchr(in + i, esc, size_t(n - i));
            int32_t stop = e ? int32_t(static_cast<const uint8_t*>(e) - in) : n;
            put(*this, s, in + i, stop - i);
            i = stop;
            if (i < n) {
                // The common case, a whole control sequence of parameters
                // in this read (every coloured log line has two), taken at
                // once: what the bytes one by one would come to.
                int32_t j = i + 2;
                if (j < n && in[i + 1] == '[') {
                    while (j < n && j - i < escapelimit && in[j] >= 0x30 && in[j] <= 0x3F) j++;
                    if (j < n && j - i < escapelimit && in[j] >= 0x40 && in[j] <= 0x7E) {
                        if (in[j] == 'm') {
                            std::memcpy(held, in + i, size_t(j - i));
                            heldlength = j - i;
                            colourset(*this);
                            heldlength = 0;
                        }
                        i = j + 1;
                        continue;
                    }
                }
                held[0] = esc;
                heldlength = 1;
                state = escapestate::escape;
                i++;
            }
        } else if (step(*this, s, in[i])) {
            i++;
        }
    }
    r.length = s.length;
    r.changes = s.count;
    return r;
}

escapeshown escapefilter::flush(int64_t now, uint8_t* out, colourchange* changes) {
    escapeshown r;
    r.text = out;
    if (heldlength == 0 || now - lastbyte < escapetimeout) return r;
    sink s{out, changes, 1};
    put(*this, s, held, heldlength);
    heldlength = 0;
    state = escapestate::text;
    r.length = s.length;
    r.changes = s.count;
    return r;
}
