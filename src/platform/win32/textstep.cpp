// The text conversion step on Windows. GBK is the system's code page 936,
// read once into a pair of tables (so every conversion is exact and no
// best-fit substitute ever slips in); UTF-8 and UTF-32LE are coded here.
#include "base/textconv.h"
#include <mutex>
#include <vector>
#include <windows.h>

namespace {

// Code page 936's one single byte above ASCII, as the GBK of other
// systems has it too.
constexpr uint32_t euro = 0x20AC;

// Code page 936 as tables: the character of each double-byte pair, and the
// pair (or single byte) of each character of the Basic Multilingual Plane.
struct gbktables {
    std::vector<uint16_t> pairchar;   // (lead - 0x81) * 256 + trail -> UTF-16 unit, 0 = none
    std::vector<uint16_t> charcode;   // UTF-16 unit -> GBK code (byte or lead<<8|trail), 0 = none
};

const gbktables& tables() {
    static gbktables t;
    static std::once_flag once;
    std::call_once(once, [] {
        t.pairchar.assign(126 * 256, 0);
        t.charcode.assign(65536, 0);
        for (unsigned lead = 0x81; lead <= 0xFE; lead++)
            for (unsigned trail = 0x40; trail <= 0xFE; trail++) {
                if (trail == 0x7F) continue;
                char in[2] = {char(lead), char(trail)};
                wchar_t w[2];
                int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, in, 2, w, 2);
                // One character, and not a private-use stand-in for an
                // unassigned code.
                if (n != 1 || (w[0] >= 0xE000 && w[0] <= 0xF8FF)) continue;
                t.pairchar[(lead - 0x81) * 256 + trail] = uint16_t(w[0]);
                if (!t.charcode[w[0]]) t.charcode[w[0]] = uint16_t(lead << 8 | trail);
            }
    });
    return t;
}

class cpstep : public textstep {
public:
    cpstep(textcode to, textcode from) : to(to), from(from) {
        if (to == textcode::gbk || from == textcode::gbk) tables();
    }

    result convert(const char*& in, size_t& inleft, char*& out, size_t& outleft) override {
        while (inleft > 0) {
            uint32_t u;
            size_t used = 0;
            result r = decode(reinterpret_cast<const uint8_t*>(in), inleft, u, used);
            if (r != done) return r;
            char buf[4];
            size_t n = encode(u, buf);
            if (n == 0) return unconvertible;
            if (n > outleft) return outputfull;
            for (size_t i = 0; i < n; i++) out[i] = buf[i];
            out += n;
            outleft -= n;
            in += used;
            inleft -= used;
        }
        return done;
    }
    void reset() override {}

private:
    textcode to, from;

    result decode(const uint8_t* p, size_t n, uint32_t& u, size_t& used) const {
        switch (from) {
        case textcode::gbk:
            if (p[0] < 0x80) {
                u = p[0];
                used = 1;
                return done;
            }
            if (p[0] == 0x80) {
                u = euro;
                used = 1;
                return done;
            }
            if (p[0] == 0xFF) return unconvertible;
            if (n < 2) return incomplete;
            u = tables().pairchar[(p[0] - 0x81) * 256 + p[1]];
            if (!u) return unconvertible;
            used = 2;
            return done;
        case textcode::utf8: {
            int len;
            uint32_t min;
            if (p[0] < 0x80) { u = p[0]; used = 1; return done; }
            if ((p[0] & 0xE0) == 0xC0) { len = 2; u = p[0] & 0x1F; min = 0x80; }
            else if ((p[0] & 0xF0) == 0xE0) { len = 3; u = p[0] & 0x0F; min = 0x800; }
            else if ((p[0] & 0xF8) == 0xF0) { len = 4; u = p[0] & 0x07; min = 0x10000; }
            else return unconvertible;
            for (int i = 1; i < len; i++) {
                if (size_t(i) >= n) return incomplete;
                if ((p[i] & 0xC0) != 0x80) return unconvertible;
                u = u << 6 | (p[i] & 0x3F);
            }
            if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return unconvertible;
            used = size_t(len);
            return done;
        }
        case textcode::utf32le:
            if (n < 4) return incomplete;
            u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return unconvertible;
            used = 4;
            return done;
        }
        return unconvertible;
    }

    // The bytes of u in the target encoding; 0 when it has none.
    size_t encode(uint32_t u, char* b) const {
        switch (to) {
        case textcode::gbk: {
            if (u < 0x80) { b[0] = char(u); return 1; }
            if (u == euro) { b[0] = char(0x80); return 1; }
            if (u > 0xFFFF) return 0;
            uint16_t c = tables().charcode[u];
            if (!c) return 0;
            b[0] = char(c >> 8);
            b[1] = char(c & 0xFF);
            return 2;
        }
        case textcode::utf8:
            if (u < 0x80) { b[0] = char(u); return 1; }
            if (u < 0x800) { b[0] = char(0xC0 | u >> 6); b[1] = char(0x80 | (u & 0x3F)); return 2; }
            if (u < 0x10000) {
                b[0] = char(0xE0 | u >> 12);
                b[1] = char(0x80 | ((u >> 6) & 0x3F));
                b[2] = char(0x80 | (u & 0x3F));
                return 3;
            }
            b[0] = char(0xF0 | u >> 18);
            b[1] = char(0x80 | ((u >> 12) & 0x3F));
            b[2] = char(0x80 | ((u >> 6) & 0x3F));
            b[3] = char(0x80 | (u & 0x3F));
            return 4;
        case textcode::utf32le:
            for (int i = 0; i < 4; i++) b[i] = char((u >> (8 * i)) & 0xFF);
            return 4;
        }
        return 0;
    }
};

} // namespace

std::unique_ptr<textstep> opentextstep(textcode to, textcode from) {
    if (!IsValidCodePage(936) && (to == textcode::gbk || from == textcode::gbk)) return nullptr;
    return std::make_unique<cpstep>(to, from);
}
