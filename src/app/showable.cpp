/*
 * Reduces GBK text to what the built-in font can draw: showabletext walks the bytes and looks up
 * each pair in a table that showablecode fills once, on first use.
 */
#include "app/showable.h"
#include "draw/blob.h"
#include <mutex>
#include <vector>

bool showablecode(uint16_t code) {
    static std::vector<bool> has;
    static std::once_flag once;
    std::call_once(once, [] {
        blob codes = LUMI_BLOB(font_codes);
        has.assign(65536, false);
        // The first byte is the low half: B0 A1 sets entry 0xA1B0. An odd last byte is left out.
        for (size_t i = 0; i + 1 < codes.size; i += 2) has[uint16_t(codes.data[i] | (codes.data[i + 1] << 8))] = true;
    });
    return has[code];
}

std::string showabletext(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size());
    for (size_t k = 0; k < gbk.size(); k++) {
        uint8_t b = uint8_t(gbk[k]);
        if (b < 0x80) {
            out.push_back(char(b));
            continue;
        }
        // A GBK lead byte is 0x81 to 0xFE; its second byte 0x40 or above.
        if (b >= 0x81 && b <= 0xFE && k + 1 < gbk.size() && uint8_t(gbk[k + 1]) >= 0x40) {
            uint8_t t = uint8_t(gbk[k + 1]);
            if (showablecode(uint16_t(b | (t << 8)))) {
                out.push_back(char(b));
                out.push_back(char(t));
            } else {
                out.push_back('?');
            }
            k++;
            continue;
        }
        // Only this byte is replaced and the next is examined afresh: 0x81 0x20 becomes '?' and a
        // space.
        out.push_back('?');
    }
    return out;
}
