// Cursor operations and the two primitive edits that build on them.
#include "editor/editor.h"
#include <algorithm>

// Puts the cursor o bytes into line l, with both brought into range, and leaves it on a whole
// unit. It does not scroll or touch the anchor; callers see to that.
void editor::cursortoline(int32_t o, int32_t l) {
    if (length == 0) {
        curline = curcol = 0;
        return;
    }
    if (linecount <= 0) relayoutfold();
    curcol = o;
    if (l >= linecount) l = linecount - 1;
    if (l < 0) l = 0;
    curline = l;
    int32_t n = linestarts[l + 1] - linestarts[l];
    // Only the last line lets the cursor stand behind its last byte; on any other line that place
    // is already the next line's start.
    if (l == linecount - 1 && o >= n) {
        curcol = n;
        cursor = length;
        return;
    }
    if (o >= n - 1) {
        o = n - 1;
        curcol = n - 1;
    }
    // An empty last line asked for its last byte lands on the line end before it.
    cursor = std::clamp(linestarts[l] + o, 0, length);
    // The second byte of a pair is no place for the cursor, so it steps back to the first.
    if (byteflags[cursor] & byteflag::trail) {
        cursor--;
        curcol--;
        return;
    }
    // Passes the CRs of a line end, so the cursor rests on the LF, where pointfor expects it.
    while (cursor < length && text[cursor] == '\r') {
        cursor++;
        curcol++;
    }
}

void editor::cursortopos(int32_t q) {
    if (linecount <= 0) relayoutfold();
    q = std::clamp(q, 0, length);
    if (q == length) {
        curline = linecount - 1;
        curcol = linestarts[linecount] - linestarts[linecount - 1];
        if (curline < firstline) firstline = curline;
        else if (curline >= firstline + viewrows) firstline = std::max(curline - viewrows + 1, 0);
    } else {
        int32_t i = lineof(q);
        curline = i;
        // Scrolls only as far as needed to bring the line into view.
        if (i - firstline > viewrows - 1) firstline = i - viewrows + 1;
        else if (i < firstline) firstline = i;
        // A tab is one byte but four columns: in "a", tab, "b", position 2 is column 2 + 3 = 5.
        int32_t tabs = 0;
        for (int32_t x = linestarts[i]; x < q; x++)
            if (text[x] == '\t') tabs++;
        curcol = (q - linestarts[i]) + 3 * tabs;
    }
    cursor = q;
    // While selecting, the anchor stays behind and marks the other end.
    if (!selecting) anchor = q;
}

void editor::cursortocell(int32_t c, int32_t r) {
    int32_t l = r + firstline;
    if (l >= linecount) l = linecount - 1;
    if (l < 0) l = 0;
    int32_t s = linestarts[l], n = linestarts[l + 1] - s;
    int32_t k = 0;
    // k is raised before the test, so a tab at column 0 answers for cells 0 to 3 and the next byte
    // for cell 4.
    for (int32_t i = 0; i < n; i++) {
        if (text[s + i] == '\t') k += 3;
        if (k >= c) {
            cursortoline(i, l);
            return;
        }
        k++;
    }
    cursortoline(l == linecount - 1 ? n : n - 1, l);
}

void editor::scrolltoy(int32_t y) {
    int32_t h = bottom - top;
    if (y < pitch) firstline = 0;
    else if (y > h - pitch) firstline = linecount - viewrows / 2;
    else if (h - 2 * pitch != 0)
        firstline = int32_t(double(y - pitch) * double(linecount - 1) / double(h - 2 * pitch) + 0.5);
    if (firstline < 0) firstline = 0;
}

void editor::stepline(bool down) {
    if (!down) {
        if (curline < 1) return;
        cursortoline(curcol, curline - 1);
        if (curline < firstline) firstline = curline;
    } else {
        if (curline >= linecount - 1) return;
        cursortoline(curcol, curline + 1);
        if (curline > firstline + viewrows - 1) firstline = curline - viewrows + 1;
    }
    redraw();
}

// Finds where an edit at c belongs and, in delta, how many bytes the line end must gain or lose to
// become one CR and LF. Nothing is changed here. For "ab", three CRs and LF with c = 5, it answers
// 2 with delta -2.
int32_t editor::pointfor(int32_t c, int32_t* delta) const {
    *delta = 0;
    if (c >= length) return length;
    uint8_t b = uint8_t(text[c]);
    if (b != '\n') return c;
    if (c > 0 && text[c - 1] == '\r') {
        int32_t r = 0;
        for (int32_t x = c - 1; x >= 0 && text[x] == '\r'; x--) r++;
        *delta = -(r - 1);
        return c - r;
    }
    *delta = 1;
    return c;
}

int32_t editor::insertpoint() {
    int32_t delta;
    // Kept from before the repair, as removebytes may clamp both members to the shorter text.
    int32_t c = cursor, a = anchor;
    int32_t p = pointfor(c, &delta);
    if (delta == 1) {
        // A bare LF gets its CR.
        const char cr = '\r';
        insertbytes(c, &cr, 1);
    } else if (delta < 0) {
        // A run of CRs before the LF shrinks to one.
        removebytes(p + 1, c);
    }
    if (delta != 0) {
        // Positions behind the line end follow their bytes; the cursor stands
        // on the CR, which with the LF after it is the whole line end.
        cursor = p;
        anchor = std::min(a > c ? a + delta : (a == c ? p : a), length);
    }
    return p;
}

// The end, exclusive, of the unit at q: a pair or a CR with its LF counts as two bytes, so neither
// is cut in half.
int32_t editor::rangeend(int32_t q) const {
    if (q >= length) return length;
    uint8_t b = uint8_t(text[q]);
    if (b >= 0x80) return std::min(q + 2, length);
    if (b == '\r' && q + 1 < length && text[q + 1] == '\n') return q + 2;
    return q + 1;
}

void editor::deleteselection() {
    if (cursor > anchor) std::swap(cursor, anchor);
    if (cursor >= length) return;
    // The repair may move the anchor, so the range's end is looked up only afterwards. The unit
    // under the anchor goes too, so equal ends still delete one unit.
    int32_t p = insertpoint();
    int32_t e = rangeend(anchor);
    if (e < p) e = p;
    removebytes(p, e);
    cursor = anchor = p;
    // cursortopos reads the line starts, which must match the shortened text first.
    relayoutfold();
    cursortopos(p);
}
