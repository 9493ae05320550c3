/*
 * Both functions keep no state: the caller passes its unprocessed bytes again, less the pieces
 * already consumed.
 */
#include "transfer/split.h"
#include <algorithm>
#include <cstring>

rxpiece splitreceived(const uint8_t* p, int32_t len) {
    if (len <= 0) return {piecekind::wait, 0};
    const void* f = std::memchr(p, 0xF7, size_t(len));
    if (!f) return {piecekind::text, len};
    int32_t i = int32_t(static_cast<const uint8_t*>(f) - p);
    if (i == len - 1) return {piecekind::wait, 0};
    if (p[i + 1] == 0xFC) {
        // Compares only what has arrived: F7 FC F7 matches three bytes and waits, whereas F7 FC 41
        // fails and goes out below as two bytes of text.
        int32_t n = std::min(len - i, acklength);
        if (std::memcmp(p + i, transferack, size_t(n)) == 0) {
            if (i > 0) return {piecekind::text, i};
            return n == acklength ? rxpiece{piecekind::ack, acklength} : rxpiece{piecekind::wait, 0};
        }
    }
    if (p[i + 1] != 0xFE) return {piecekind::text, i + 2};
    if (i > 0) return {piecekind::text, i};
    if (len < framesize) return {piecekind::wait, 0};
    if (p[framesize - 2] != 0xF7 || p[framesize - 1] != 0xFC) return {piecekind::text, 2};
    return {piecekind::frame, framesize};
}

rxpiece splitheld(const uint8_t* p, int32_t len) {
    rxpiece piece = splitreceived(p, len);
    if (piece.kind != piecekind::wait || len <= 0) return piece;
    // Waiting means: the first F7 is the last byte, or F7 FE stands at the
    // front of fewer than 300 bytes.
    if (p[0] == 0xF7 && len >= 2 && p[1] == 0xFE) return {piecekind::text, 2};
    // An unfinished acknowledgement ends here too: F7 FC F7 leaves as three bytes of text.
    return {piecekind::text, len};
}
