// Drawing: the visible display lines, the marks, the cursor and selection
// boxes, the scroll thumb, the find line and the position line; the colours
// of received text.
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

// The 16 colours of the escape sequences on the editor's white. A
// terminal's shades are made for black: its yellow and white would vanish
// here. Each shade keeps its colour's hue, darkened until it stands out:
// the eight plain ones with a contrast of at least 7:1 against white, the
// eight bright ones (lighter, to tell them apart) at least 4.5:1 (WCAG's
// rules for text; tests/unit/test_editor_colours.cpp measures them).
// White becomes a grey, bright white a lighter grey, and yellow an amber.
// A background is drawn as a pale tint, an eighth of the terminal's colour
// over white, and text on any background (a tint, a find mark) takes the
// plain shade of its colour, which keeps 4.5:1 on every tint.
constexpr uint32_t shades[16] = {
    0x000000, 0xB00000, 0x006400, 0x755000, 0x0000CD, 0x960096, 0x005C5C, 0x595959,
    0x6E6E6E, 0xE00000, 0x008A00, 0x9A6400, 0x3C3CFF, 0xC800C8, 0x00807F, 0x767676,
};
// The colours as a terminal shows them on black, for the tints.
constexpr uint32_t terminal[16] = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};
constexpr uint32_t tint(uint32_t rgb) {
    uint32_t out = 0xFF000000;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t c = (rgb >> shift) & 0xFF;
        out |= (255 - (255 - c) * 12 / 100) << shift;
    }
    return out;
}
constexpr uint32_t findback = 0xFFF0F0F0;     // the find line
constexpr uint32_t findrule = 0xFF808080;     // the rule above it
constexpr uint32_t findcaret = 0x640000FF;    // where typing goes, as the cursor's box
} // namespace

uint32_t colourshade(int32_t c, bool behind) {
    if (c < 0 || c > 15) return 0xFF000000;
    if (behind) c &= 7;
    return 0xFF000000 | shades[c];
}

uint32_t colourtint(int32_t c) { return c < 0 || c > 15 ? 0xFFFFFFFF : tint(terminal[c]); }

uint32_t editor::backgroundat(int32_t q) const {
    if (onscreencount > 0) {
        // The last match beginning at or before q is the one that reaches
        // furthest: all are as long as the needle.
        const int32_t* m = std::upper_bound(onscreen, onscreen + onscreencount, q);
        if (m != onscreen && q < m[-1] + find.length) {
            // The match the cursor is on shows apart from the rest.
            if (find.at >= 0 && q >= find.at && q < find.at + find.length) return currentback;
            return matchback;
        }
    }
    if (!coloured || rxmarks[q] != 1) return 0;
    uint16_t b = uint16_t((colours[q] & colourmark::backmask) >> colourmark::backshift);
    return b ? colourtint(b - 1) : 0;
}

uint32_t editor::glyphcolour(int32_t q, bool behind) const {
    if (rxmarks[q] != 1) return textcolor;
    int32_t f = colours[q] & colourmark::foremask;
    if (f == 0) return behind ? colourshade(1, true) : rxcolor;
    return colourshade(f - 1, behind);
}

// The backgrounds of row r's bytes from q to end, in runs of one colour,
// laid out as drawrow lays out the glyphs.
void editor::drawbackgrounds(int32_t r, int32_t q, int32_t end, int32_t lastcol) {
    surface* s = target;
    int32_t y = r * pitch;
    int32_t c = 0, runstart = 0;
    uint32_t runcolour = 0;
    auto paint = [&](int32_t upto) {
        if (runcolour && upto > runstart) {
            s->color = runcolour;
            for (int32_t yy = y; yy <= y + cellh; yy++) drawline(runstart * cellw, yy, upto * cellw - 1, yy);
            // Under the match the cursor is on, a line that tells it apart.
            if (runcolour == currentback) {
                s->color = currentline;
                for (int32_t yy = y + cellh + 1; yy <= y + cellh + 2; yy++)
                    drawline(runstart * cellw, yy, upto * cellw - 1, yy);
            }
        }
    };
    for (; q < end && c <= lastcol; q++) {
        uint8_t b = uint8_t(text[q]);
        int32_t w = b == '\t' ? 4 : b == '\r' ? 0 : 1;
        if (w == 0) continue;
        uint32_t k = backgroundat(q);
        if (k != runcolour) {
            paint(c);
            runcolour = k;
            runstart = c;
        }
        c += w;
        if (b == '\n') break;
    }
    paint(c);
}

void editor::drawfindline() {
    surface* s = target;
    int32_t h = bottom - top, w = right - left;
    int32_t y0 = viewrows * pitch;
    if (viewrows < 0 || y0 >= h) return;
    s->color = findback;
    for (int32_t y = y0; y <= h; y++) drawline(0, y, w, y);
    s->color = findrule;
    drawline(0, y0, w, y0);
    int32_t ty = y0 + (pitch - cellh) / 2 + 1, cw2 = 2 * cellw;
    s->color = textcolor;
    const char* label = "查找：";
    drawstring(0, ty, label, cw2, cellh);
    int32_t col = int32_t(std::strlen(label));   // a column a byte
    // The note at the right end when the needle leaves room for it.
    int32_t notecols = int32_t(std::strlen(find.note));
    int32_t room = std::max(wrapcols, 0) - col - 1;
    // The needle's end shows when it is longer than the room.
    int32_t from = 0;
    while (find.length - from > room && from < find.length)
        from += uint8_t(find.needle[from]) >= 0x80 && from + 1 < find.length ? 2 : 1;
    drawstring(col * cellw, ty, find.needle + from, cw2, cellh);
    col += find.length - from;
    s->color = findcaret;
    for (int32_t yy = ty + cellh - cellw; yy <= ty + cellh; yy++) drawline(col * cellw, yy, (col + 1) * cellw, yy);
    if (col + 2 + notecols <= wrapcols) {
        s->color = 0xFF404040;
        drawstring((wrapcols - notecols) * cellw, ty, find.note, cw2, cellh);
    }
}

void editor::draw() {
    uiguard guard(uilock());
    if (!target) return;
    if (!selecting) anchor = cursor;
    target->color = 0xFFFFFFFF;
    fillview();
    onscreencount = visiblematches(onscreen, findshowncap);
    int32_t rows = std::min(viewrows, linecount - firstline);
    for (int32_t r = 0; r < rows; r++) drawrow(r);
    drawthumb(INT32_MIN, INT32_MAX);
    if (find.open) {
        if (find.counted != editcount) findnote();
        drawfindline();
    }
    target->penwidth = 0;
    noteshown();
    shownnow();
    showposition();
}

int32_t editor::thumbplace() const {
    if (linecount <= viewrows) return -1;
    return int32_t(double(firstline) / double(linecount - viewrows) * double(bottom - top));
}

void editor::drawthumb(int32_t from, int32_t to) {
    int32_t pos = thumbplace();
    if (pos < 0) return;
    target->color = 0x6400FF00;
    int32_t y0 = std::max(pos - px(15), from), y1 = std::min(pos + pitch, to - 1);
    for (int32_t y = y0; y <= y1; y++) drawline(wrapcols * cellw, y, (wrapcols + 1) * cellw, y);
}

bool editor::viewlook::operator==(const viewlook& o) const {
    return target == o.target && left == o.left && top == o.top && right == o.right && bottom == o.bottom &&
           surfacewidth == o.surfacewidth && surfaceheight == o.surfaceheight && cellw == o.cellw &&
           cellh == o.cellh && pitch == o.pitch && wrapcols == o.wrapcols && viewrows == o.viewrows &&
           first == o.first && dpi == o.dpi && zoom == o.zoom && textcolor == o.textcolor &&
           rxcolor == o.rxcolor && thumb == o.thumb && coloured == o.coloured;
}

editor::viewlook editor::currentlook() const {
    viewlook v;
    v.target = target;
    v.left = left;
    v.top = top;
    v.right = right;
    v.bottom = bottom;
    v.surfacewidth = target ? target->width : 0;
    v.surfaceheight = target ? target->height : 0;
    v.cellw = cellw;
    v.cellh = cellh;
    v.pitch = pitch;
    v.wrapcols = wrapcols;
    v.viewrows = viewrows;
    v.first = firstline + droppedlines;
    v.dpi = target ? target->scale.dpi : 0;
    v.zoom = target ? target->scale.zoom : 0;
    v.textcolor = textcolor;
    v.rxcolor = rxcolor;
    v.thumb = thumbplace();
    v.coloured = coloured;
    return v;
}

namespace {
uint64_t mix(uint64_t h, uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}
} // namespace

// Everything drawrow reads for row r while the find line is closed (no
// match marks; a background comes from the byte's colour alone), walked as
// drawrow walks it. Where a row's bytes begin in the text does not show, so
// rows after an edit that only moved keep their look. 0: an empty row.
uint64_t editor::rowlook(int32_t r) const {
    int32_t i = r + firstline;
    if (i < 0 || i >= linecount) return 0;
    int32_t lo = std::min(cursor, anchor), hi = std::max(cursor, anchor);
    int32_t q = linestarts[i], end = linestarts[i + 1];
    int32_t lastcol = std::max(wrapcols + 4, cellw > 0 ? (target->width - left) / cellw + 2 : wrapcols + 4);
    uint64_t h = 0x243F6A8885A308D3ull;
    int32_t c = 0;
    bool walkedout = true, rowmarked = false;
    for (; q < end; q++) {
        if (c > lastcol) {
            walkedout = false;
            break;
        }
        uint8_t b = uint8_t(text[q]);
        bool sel = q >= lo && q <= hi && b != '\r';
        rowmarked = rowmarked || sel;
        h = mix(h, uint64_t(b) | uint64_t(rxmarks[q]) << 8 | uint64_t(byteflags[q] & byteflag::trail) << 16 |
                       uint64_t(sel) << 24 | uint64_t(colours[q]) << 32);
        if (b == '\t') c += 4;
        else if (b == '\n') {
            walkedout = false;
            break;
        } else if (b != '\r') c++;
    }
    // A character's first byte at the end of the row is drawn with the
    // second, which may be the next row's.
    if (end > linestarts[i] && end < length && uint8_t(text[end - 1]) >= 0x80 &&
        !(byteflags[end - 1] & byteflag::trail))
        h = mix(h, uint8_t(text[end]));
    // The last line ends in the block that stands for the end of the text.
    bool block = walkedout && end == length && i == linecount - 1;
    bool blockmarked = block && (cursor == length || anchor == length);
    rowmarked = rowmarked || blockmarked;
    h = mix(h, uint64_t(block) | uint64_t(blockmarked) << 1);
    // The cursor's cell is marked on a row with no other mark.
    h = mix(h, uint64_t(uint32_t(r == curline - firstline && !rowmarked ? curcol : -1)));
    return h ? h : 1;
}

void editor::shownnow() {
    if (shownvalid) showntop = toplook();
}

void editor::noteshown() {
    shownvalid = !find.open && viewrows <= maxlookrows && wrapcols <= markercols;
    if (!shownvalid) return;
    lastlook = currentlook();
    for (int32_t r = 0; r < viewrows; r++) rowlooks[r] = rowlook(r);
}

int32_t editor::movable(const viewlook& now) const {
    viewlook was = lastlook;
    // Lines dropped from the front do not move the view: counted from the
    // first line ever, its first line says how far it scrolled.
    int64_t lines = now.first - was.first;
    if (lines == 0 || lines >= viewrows || lines <= -viewrows) return 0;
    was.first = now.first;
    was.thumb = now.thumb;
    if (!(was == now)) return 0;
    // Whole rows of the surface move: the view must span them, and lie on it.
    if (left != 0 || right < target->width - 1 || top < 0) return 0;
    return int32_t(lines);
}

void editor::moverows(int32_t lines, bool* force) {
    int32_t up = (strokewidth(2 * cellw, cellh) - 1) / 2, band = viewrows * pitch - up;
    int32_t shift = -lines * pitch;   // pixels down
    if (lines > 0) {
        // Row r's band comes from that of row r + lines; the first band reaches the
        // view's top, and the rows brought in are new.
        target->moverows(top + lines * pitch, top + band, shift);
        std::memmove(rowlooks, rowlooks + lines, size_t(viewrows - lines) * sizeof rowlooks[0]);
        force[0] = true;
        for (int32_t r = viewrows - lines; r < viewrows; r++) force[r] = true;
    } else {
        target->moverows(top, top + band + lines * pitch, shift);
        std::memmove(rowlooks - lines, rowlooks, size_t(viewrows + lines) * sizeof rowlooks[0]);
        // The first moved row's band begins above the pixels moved: the
        // strokes it had there were cut at the view's top.
        for (int32_t r = 0; r <= -lines; r++) force[r] = true;
    }
    // The rows the thumb's old pixels moved to, and those it crosses now.
    auto crossed = [&](int32_t pos, int32_t by) {
        if (pos < 0) return;
        int32_t y0 = pos - px(15) + by, y1 = pos + pitch + by;
        for (int32_t r = 0; r < viewrows; r++) {
            int32_t from = r == 0 ? 0 : r * pitch - up, to = (r + 1) * pitch - up;
            if (from <= y1 && to > y0) force[r] = true;
        }
    };
    crossed(lastlook.thumb, shift);
    crossed(thumbplace(), 0);
    // Below the last row's band only the thumb is drawn: nothing moved
    // there, and a thumb that moved is drawn there anew.
    if (thumbplace() != lastlook.thumb) {
        int32_t h = bottom - top, w = right - left;
        target->color = 0xFFFFFFFF;
        for (int32_t y = band, end = std::min(h, target->height - 1 - top); y <= end; y++) drawline(0, y, w, y);
        drawthumb(band, h + 1);
    }
}

void editor::redraw() {
    uiguard guard(uilock());
    if (!target) return;
    if (!selecting) anchor = cursor;
    if (alwayswhole || !shownvalid || find.open || viewrows > maxlookrows || wrapcols > markercols) {
        draw();
        return;
    }
    viewlook now = currentlook();
    bool force[maxlookrows] = {};
    if (!(now == lastlook)) {
        int32_t lines = movable(now);
        if (lines == 0) {
            draw();
            return;
        }
        moverows(lines, force);
        lastlook = now;
    }
    onscreencount = 0;
    // Row r draws within [r * pitch - up, (r + 1) * pitch - up): its strokes
    // reach up by half a pen above the cell and far less than the gap below
    // it. That band is its own, so a row is drawn again over white without
    // its neighbours; the first begins at the view's top, as draw's fill.
    int32_t up = (strokewidth(2 * cellw, cellh) - 1) / 2;
    int32_t rows = std::min(viewrows, linecount - firstline);
    int32_t w = right - left;
    bool topchanged = toplook() != showntop, topdrawn = false;
    for (int32_t r = 0; r < viewrows; r++) {
        uint64_t look = rowlook(r);
        if (look == rowlooks[r] && !force[r] && (r > 0 || !topchanged)) continue;
        topdrawn = topdrawn || r == 0;
        rowlooks[r] = look;
        int32_t from = r == 0 ? 0 : r * pitch - up, to = (r + 1) * pitch - up;
        target->color = 0xFFFFFFFF;
        for (int32_t y = std::max(from, -top), end = std::min(to, target->height - top); y < end; y++)
            drawline(0, y, w, y);
        if (r < rows) drawrow(r);
        drawthumb(from, to);
    }
    target->penwidth = 0;
    // Later rows' bands begin below the pixels toplook reads.
    if (topdrawn) shownnow();
    showposition();
}

uint64_t editor::toplook() const {
    const surface* s = target;
    int32_t up = (strokewidth(2 * cellw, cellh) - 1) / 2;
    // The strip's frame ends on the view's first pixel row; a few more
    // rows leave room for a wider frame.
    int32_t y0 = std::max(top - up, 0), y1 = std::min(top + 2 * s->scale.line() + 1, s->height);
    int32_t x0 = std::max(left, 0), x1 = std::min(right + 1, s->width);
    uint64_t h = 0x13198A2E03707344ull;
    for (int32_t y = y0; y < y1; y++) {
        const uint32_t* p = s->rows[y];
        for (int32_t x = x0; x + 1 < x1; x += 2) h = mix(h, uint64_t(p[x]) << 32 | p[x + 1]);
        if ((x1 - x0) & 1) h = mix(h, p[x1 - 1]);
    }
    return h;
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
    // Behind the glyphs: find marks and received text's backgrounds.
    bool backs = onscreencount > 0 || coloured;
    if (backs) drawbackgrounds(r, q, end, lastcol);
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
            if (!backs) {
                s->color = rxmarks[q] == 1 ? rxcolor : textcolor;
                drawchar(c * cellw, y, text + q, cw2, cellh);
            } else {
                s->color = glyphcolour(q, backgroundat(q) != 0);
                drawchar(c * cellw, y, text + q, cw2, cellh);
                // Bold: the strokes once more, a pixel to the right.
                if (rxmarks[q] == 1 && (colours[q] & colourmark::bold)) drawchar(c * cellw + 1, y, text + q, cw2, cellh);
            }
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
    if (find.open) {
        showmessage(find.note, false);
        return;
    }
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
