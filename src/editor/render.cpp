// Drawing: the visible display lines, the marks, the cursor and selection
// boxes, the scroll thumb and the position line.
#include "editor/editor.h"
#include "base/uilock.h"
#include "draw/surface.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// Columns of a row that can carry a mark: a wide screen at the smallest text
// size holds about 430 columns.
constexpr int32_t markercols = 1024;
uint8_t markers[markercols];   // columns of the row being drawn that get a box

inline void mark(int32_t c) {
    if (c >= 0 && c < markercols) markers[c] = 1;
}
} // namespace

void editor::draw() {
    uiguard guard(uilock());
    if (!target) return;
    if (!selecting) anchor = cursor;
    target->color = 0xFFFFFFFF;
    fillview();
    int32_t rows = std::min(viewrows, linecount - firstline);
    for (int32_t r = 0; r < rows; r++) drawrow(r);
    if (linecount > viewrows) {
        int32_t pos = int32_t(double(firstline) / double(linecount - viewrows) * double(bottom - top));
        target->color = 0x6400FF00;
        for (int32_t y = pos - px(15); y <= pos + pitch; y++) drawline(wrapcols * cellw, y, (wrapcols + 1) * cellw, y);
    }
    target->penwidth = 0;
    showposition();
}

void editor::drawrow(int32_t r) {
    if (!target || r < 0 || r >= viewrows || wrapcols > markercols) return;
    std::memset(markers, 0, sizeof markers);
    int32_t i = r + firstline;
    if (i < 0 || i >= linecount) return;
    surface* s = target;
    int32_t lo = std::min(cursor, anchor), hi = std::max(cursor, anchor);
    int32_t y = r * pitch, cw2 = 2 * cellw;
    int32_t q = linestarts[i], end = linestarts[i + 1];
    int32_t c = 0;
    bool rowmarked = false, walkedout = true;
    // Columns far right of the surface show nothing; a folded last line can be
    // very long, so the walk stops there.
    int32_t lastcol = std::max(wrapcols + 4, cellw > 0 ? (s->width - left) / cellw + 2 : wrapcols + 4);
    for (; q < end; q++) {
        if (c > lastcol) {
            walkedout = false;
            break;
        }
        uint8_t b = uint8_t(text[q]);
        bool sel = q >= lo && q <= hi;
        if (b == '\t') {
            if (sel) {
                for (int32_t k = 0; k < 4; k++) mark(c + k);
                rowmarked = true;
            }
            c += 4;
        } else if (byteflags[q] & byteflag::trail) {
            if (sel) { mark(c); rowmarked = true; }
            c++;
        } else if (b == '\r') {
        } else if (b == ' ') {
            if (sel) { mark(c); rowmarked = true; }
            c++;
        } else if (b == '\n') {
            if (sel) { mark(c); rowmarked = true; }
            s->penwidth = 0;
            s->color = 0xFFFF0000;
            drawchar(c * cellw, y, "/", cw2, cellh);
            c++;
            walkedout = false;
            break;
        } else {
            if (sel) { mark(c); rowmarked = true; }
            s->color = rxmarks[q] == 1 ? rxcolor : textcolor;
            drawchar(c * cellw, y, text + q, cw2, cellh);
            c++;
        }
    }
    if (walkedout && end == length && i == linecount - 1) {
        s->color = 0xFFFF0000;
        for (int32_t yy = y; yy <= y + cellh; yy++) drawline(c * cellw, yy, (c + 1) * cellw, yy);
        if (cursor == length || anchor == length) { mark(c); rowmarked = true; }
    }
    if (r == curline - firstline && !rowmarked) mark(curcol);
    int32_t last = std::min(wrapcols, markercols - 1);
    for (int32_t k = 0; k <= last; k++) {
        if (!markers[k]) continue;
        s->color = 0x640000FF;
        for (int32_t yy = y + cellh - cellw; yy <= y + cellh; yy++) drawline(k * cellw, yy, (k + 1) * cellw, yy);
    }
}

void editor::showposition() {
    uint32_t b0 = cursor >= 0 && cursor < length ? uint8_t(text[cursor]) : 0;
    uint32_t b1 = cursor + 1 >= 0 && cursor + 1 < length ? uint8_t(text[cursor + 1]) : 0;
    char line[160];
    if (b0 >= 0x80)
        std::snprintf(line, sizeof line, "当前%d行,%d列,共%d字节,共%d行,代码:%2x,%2x", curline + 1, curcol + 1, length,
                      linecount, b0, b1);
    else
        std::snprintf(line, sizeof line, "当前%d行,%d列,共%d字节,共%d行,代码:%2x", curline + 1, curcol + 1, length,
                      linecount, b0);
    // Shown after every key, click and received piece: not for the log.
    showmessage(line, false);
}
