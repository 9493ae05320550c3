// Storage, the two primitive edits, wrapping and the scrollback drop.
//
// Wrapping is incremental: a display line's layout depends only on the text
// from its start on (every line starts with col 0 at a unit boundary), so an
// edit is laid out again from two lines before it until a new line start
// meets an old one behind the edit; from there the old layout holds, shifted.
// The result is exactly what laying out the whole text gives.
#include "editor/editor.h"
#include "base/plainfile.h"
#include "base/resident.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Room above the text for the transient byte of a line-end repair.
constexpr int32_t windowsize = textcapacity + 64;
// Layouts may exceed 99,999 lines for a moment (before received text drops
// scrollback, or before an edit that would not fit is undone).
constexpr int32_t lineslack = 8192;
constexpr int32_t physmax = maxlines + lineslack;   // largest storable line count

inline bool isletter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// The end of the run of plain bytes from j, looked at up to limit: bytes
// below 0x80 other than LF and tab; their flags are cleared on the way.
// Eight bytes at a time: a byte equal to LF or tab leaves a zero byte in
// x ^ pattern, which (v - 0x01..) & ~v marks with its top bit, as does a
// byte's own top bit; the exact place is then found byte by byte.
inline int32_t plainrun(const uint8_t* t, uint8_t* flags, int32_t j, int32_t limit) {
    constexpr uint64_t ones = 0x0101010101010101ull, tops = 0x8080808080808080ull;
    while (limit - j >= 8) {
        uint64_t x;
        std::memcpy(&x, t + j, 8);
        uint64_t lf = x ^ (ones * '\n'), tab = x ^ (ones * '\t');
        if ((((lf - ones) & ~lf) | ((tab - ones) & ~tab) | x) & tops) break;
        std::memset(flags + j, 0, 8);
        j += 8;
    }
    while (j < limit && t[j] < 0x80 && t[j] != '\n' && t[j] != '\t') flags[j++] = 0;
    return j;
}

// The wrapping rule. Walks units from j (a line start, col 0) and calls
// onbreak(q) for each new line start q; onbreak answers true to stop there.
// Answers the position where it stopped: q, or length (length + 1 when the
// text ends in a stray first byte, whose pair flag lies past the end).
//
// Most received text is short lines of ASCII and Chinese. A run of plain
// bytes (below 0x80, neither LF nor tab) and pairs that ends before the
// line's last column breaks nowhere, whatever words it holds: such a run is
// passed in one step. Where a run reaches the edge, its units up to the edge
// are passed so, and the rest is walked unit by unit up to the next line
// start.
template <class Break>
int32_t walk(const uint8_t* t, uint8_t* flags, int32_t length, int32_t wrapcols, int32_t j,
             bool& stopped, Break onbreak) {
    int32_t col = 0;
    bool runs = true;   // false from a run that reached the edge to the next line start
    stopped = false;
    while (j < length) {
        uint8_t b = t[j];
        int32_t w, tw, u;
        if (b == '\n') {
            flags[j] = byteflag::linefeed;
            j++;
            col = 0;
            runs = true;
            if (onbreak(j)) { stopped = true; return j; }
            continue;
        }
        if (runs && b != '\t') {
            // Plain bytes and pairs take one column a byte, and every unit of
            // a run of them ends at or before the run's end, so none reaches
            // col + (end - j): within the room left on the line nothing
            // breaks.
            int32_t room = wrapcols - col - 1;
            int32_t limit = room >= length - j ? length : j + room;
            int32_t e = j, stretch = j;
            for (;;) {
                stretch = e;
                e = plainrun(t, flags, e, limit);
                if (e + 2 > limit || t[e] < 0x80) break;
                do {
                    flags[e] = byteflag::lead;
                    flags[e + 1] = byteflag::trail;
                    e += 2;
                } while (e + 2 <= limit && t[e] >= 0x80);
            }
            bool edge = e < length && !(e < limit && (t[e] == '\n' || t[e] == '\t'));
            if (edge && e == limit) {
                // Cut at the room's end: a word of the last plain stretch
                // may go on past it and is walked as a unit below.
                while (e > stretch && isletter(t[e - 1]) && isletter(t[e])) e--;
            }
            col += e - j;
            j = e;
            if (edge) runs = false;
            continue;
        }
        if (b >= 0x80) {
            flags[j] = byteflag::lead;
            flags[j + 1] = byteflag::trail;
            w = tw = u = 2;
        } else if (b == '\t') {
            flags[j] = byteflag::tab;
            w = 4;
            tw = 1;   // a tab near the edge stays on its line
            u = 1;
        } else if (wrapcols > 0 && isletter(b)) {
            int32_t lim = std::min(wrapcols, length - j);
            flags[j] = 0;
            u = 1;
            while (u < lim && isletter(t[j + u])) flags[j + u++] = 0;
            w = tw = u;
        } else {
            flags[j] = 0;
            w = tw = u = 1;
        }
        if (col > 0 && col + tw >= wrapcols) {
            if (onbreak(j)) { stopped = true; return j; }
            col = w;
            runs = true;
        } else {
            col += w;
        }
        j += u;
    }
    return j;
}

// A zeroed block of fixed size for the life of the editor. Blocks this large
// come straight from the system as zero pages that cost no memory until they
// are written, so a short text keeps the untouched rest of its megabytes free.
void* zeroed(size_t bytes) {
    void* p = std::calloc(bytes, 1);
    if (!p) throw std::bad_alloc();
    return p;
}
} // namespace

editor::editor() {
    filename = new char[pathcapacity]();
    textbase = static_cast<char*>(zeroed(2 * size_t(windowsize)));
    rxbase = static_cast<uint8_t*>(zeroed(2 * size_t(windowsize)));
    flagbase = static_cast<uint8_t*>(zeroed(2 * size_t(windowsize)));
    colourbase = static_cast<uint16_t*>(zeroed(2 * size_t(windowsize) * sizeof(uint16_t)));
    onscreen = static_cast<int32_t*>(zeroed(size_t(findshowncap) * sizeof(int32_t)));
    colours = colourbase;
    text = textbase;
    rxmarks = rxbase;
    byteflags = flagbase;
    savedtext = static_cast<char*>(zeroed(size_t(textcapacity)));
    linebase = static_cast<int32_t*>(zeroed(2 * (size_t(physmax) + 2) * sizeof(int32_t)));
    linestarts = linebase;
    scratchstarts = static_cast<int32_t*>(zeroed((size_t(physmax) + 2) * sizeof(int32_t)));
    scratch = static_cast<char*>(zeroed(2 * size_t(textcapacity) + 2));
}

editor::~editor() {
    delete[] filename;
    std::free(textbase);
    std::free(rxbase);
    std::free(flagbase);
    std::free(colourbase);
    std::free(onscreen);
    std::free(savedtext);
    std::free(linebase);
    std::free(scratchstarts);
    std::free(scratch);
}

void editor::reserve() {
    if (reserved) return;
    reserved = true;
    // What a stream writes: the three windows across the whole of their
    // allocations (they slide through them as scrollback is dropped) and
    // the tables of line starts. The saved copy and the clipboard's scratch
    // wait for their own first use.
    makeresident(textbase, 2 * size_t(windowsize));
    makeresident(rxbase, 2 * size_t(windowsize));
    makeresident(flagbase, 2 * size_t(windowsize));
    makeresident(linebase, 2 * (size_t(physmax) + 2) * sizeof(int32_t));
    makeresident(scratchstarts, (size_t(physmax) + 2) * sizeof(int32_t));
}

void editor::insertbytes(int32_t p, const char* src, int32_t k) {
    if (k <= 0) return;
    std::memmove(text + p + k, text + p, size_t(length - p));
    std::memcpy(text + p, src, size_t(k));
    // The flags move with their bytes; the layout rewrites the edited stretch.
    std::memmove(byteflags + p + k, byteflags + p, size_t(length + 1 - p));
    if (coloured) {
        // Colours go with their bytes; the new bytes have none until the
        // caller gives them theirs.
        std::memmove(colours + p + k, colours + p, size_t(length - p) * sizeof(uint16_t));
        std::memset(colours + p, 0, size_t(k) * sizeof(uint16_t));
    }
    length += k;
    flagreach = std::max(flagreach, length + 2);
    // The unsent text moves on with its bytes: text put in front of it must
    // not turn into something the next Enter sends.
    if (p < sendfrom) sendfrom += k;
    // The match the cursor is on moves with its bytes; bytes put inside it
    // end it.
    if (find.at >= p) find.at += k;
    else if (find.at >= 0 && p < find.at + find.length) find.at = -1;
    if (find.origin >= p) find.origin += k;
    if (find.at >= p) keepmatch();
    noteedit(p, 0, k);
}

void editor::removebytes(int32_t p, int32_t e) {
    int32_t k = e - p;
    if (k <= 0) return;
    std::memmove(text + p, text + e, size_t(length - e));
    std::memset(text + length - k, 0, size_t(k));
    std::memmove(byteflags + p, byteflags + e, size_t(length + 1 - e));
    std::memset(byteflags + length + 1 - k, 0, size_t(k));
    if (coloured) {
        std::memmove(colours + p, colours + e, size_t(length - e) * sizeof(uint16_t));
        std::memset(colours + length - k, 0, size_t(k) * sizeof(uint16_t));
    }
    length -= k;
    cursor = std::min(cursor, length);
    anchor = std::min(anchor, length);
    // Only the part removed in front of the unsent text moves it.
    if (p < sendfrom) sendfrom -= std::min(sendfrom, e) - p;
    sendfrom = std::min(sendfrom, length);
    if (find.at >= e) find.at -= k;
    else if (find.at >= 0 && find.at + find.length > p) find.at = -1;
    if (find.origin > p) find.origin = std::max(find.origin - k, p);
    if (find.at >= p) keepmatch();
    noteedit(p, k, 0);
}

void editor::noteedit(int32_t p, int32_t removed, int32_t inserted) {
    editcount++;
    int32_t end = p + inserted;
    if (!dirty) {
        dirty = true;
        dirtylo = p;
        dirtyhi = end;
        dirtydelta = inserted - removed;
        return;
    }
    int32_t hi;
    if (dirtyhi <= p) hi = end;
    else if (dirtyhi >= p + removed) hi = dirtyhi + inserted - removed;
    else hi = end;
    dirtyhi = std::max(hi, end);
    dirtylo = std::min(dirtylo, p);
    dirtydelta += inserted - removed;
}

void editor::wraplines() {
    fulllayout();
    fold();
}

void editor::fulllayout() {
    int32_t cw = cellw != 0 ? cellw : 1, pt = pitch != 0 ? pitch : 1;
    wrapcols = (right - left) / cw - 1;
    viewrows = (bottom - top) / pt - findrows();
    // Only flags that may have been set since the last clear need clearing;
    // the rest of the window has never been written (and costs no memory).
    std::memset(byteflags, 0, size_t(std::min(windowsize, std::max(flagreach, length + 2))));
    flagreach = length + 2;
    linestarts[0] = 0;
    int32_t i = 0;
    bool stopped;
    walk(reinterpret_cast<const uint8_t*>(text), byteflags, length, wrapcols, 0, stopped, [&](int32_t q) {
        if (++i <= physmax) linestarts[i] = q;
        return false;
    });
    truelines = i + 1;
    linecount = std::min(truelines, physmax);
    linestarts[linecount] = length;
    capped = truelines > linecount;
    layoutcols = wrapcols;
    dirty = false;
}

bool editor::relayout() {
    int32_t cw = cellw != 0 ? cellw : 1, pt = pitch != 0 ? pitch : 1;
    int32_t cols = (right - left) / cw - 1;
    if (cols != layoutcols || capped || linecount <= 0) {
        fulllayout();
        return truelines > maxlines;
    }
    wrapcols = cols;
    viewrows = (bottom - top) / pt - findrows();
    if (!dirty) return truelines > maxlines;

    int32_t lo = dirtylo, hi = dirtyhi, delta = dirtydelta;
    int32_t oldcount = linecount;
    // Lines before the one that holds the byte in front of the edit keep
    // their starts: nothing up to the end of their first unit changed.
    int32_t i = 0;
    if (lo > 0) {
        i = int32_t(std::upper_bound(linestarts, linestarts + oldcount, lo - 1) - linestarts) - 1;
        if (i < 0) i = 0;
    }
    int32_t i0 = i > 0 ? i - 1 : 0;
    int32_t ni = i0, k = i0 + 1, syncold = -1;
    bool stopped;
    int32_t j = walk(reinterpret_cast<const uint8_t*>(text), byteflags, length, wrapcols, linestarts[i0], stopped,
                     [&](int32_t q) {
                         ni++;
                         if (q >= hi) {
                             // Behind the edit the text is the old one moved by delta: a
                             // line start shared with the old layout fixes all that follows.
                             int32_t oq = q - delta;
                             while (k < oldcount && linestarts[k] < oq) k++;
                             if (k < oldcount && linestarts[k] == oq && ni + (oldcount - k) <= physmax) {
                                 syncold = k;
                                 return true;
                             }
                         }
                         if (ni <= physmax) scratchstarts[ni] = q;
                         return false;
                     });
    if (stopped) {
        int32_t total = ni + (oldcount - syncold);
        std::memmove(linestarts + ni, linestarts + syncold, size_t(oldcount - syncold + 1) * sizeof(int32_t));
        if (delta != 0)
            for (int32_t x = ni; x <= total; x++) linestarts[x] += delta;
        for (int32_t x = i0 + 1; x < ni; x++) linestarts[x] = scratchstarts[x];
        linecount = total;
        truelines = total;
        capped = false;
    } else {
        if (j == length) byteflags[length] = 0;
        truelines = ni + 1;
        linecount = std::min(truelines, physmax);
        for (int32_t x = i0 + 1; x < linecount; x++) linestarts[x] = scratchstarts[x];
        linestarts[linecount] = length;
        capped = truelines > linecount;
    }
    dirty = false;
    return truelines > maxlines;
}

void editor::fold() {
    if (linecount > maxlines || truelines > linecount) {
        // More lines than the table holds: the last one takes the rest of the text.
        linecount = std::min(linecount, maxlines);
        linestarts[linecount] = length;
        capped = true;
    }
}

void editor::relayoutfold() {
    relayout();
    fold();
}

void editor::dropfront(int32_t k) {
    if (k <= 0) return;
    int32_t d = k >= linecount ? length : linestarts[k];
    // The marks and flags go with the text: the three windows slide together.
    int32_t nw = window + d;
    if (nw <= windowsize) {
        size_t at = size_t(window) + size_t(windowsize);
        std::memset(textbase + at, 0, size_t(d));
        std::memset(rxbase + at, 0, size_t(d));
        std::memset(flagbase + at, 0, size_t(d));
        if (coloured) std::memset(colourbase + at, 0, size_t(d) * sizeof(uint16_t));
    } else {
        size_t keep = size_t(windowsize - d);
        std::memmove(textbase, textbase + nw, keep);
        std::memmove(rxbase, rxbase + nw, keep);
        std::memmove(flagbase, flagbase + nw, keep);
        std::memset(textbase + keep, 0, size_t(d));
        std::memset(rxbase + keep, 0, size_t(d));
        std::memset(flagbase + keep, 0, size_t(d));
        if (coloured) {
            std::memmove(colourbase, colourbase + nw, keep * sizeof(uint16_t));
            std::memset(colourbase + keep, 0, size_t(d) * sizeof(uint16_t));
        }
        nw = 0;
    }
    window = nw;
    flagreach = std::max(flagreach - d, 0);
    text = textbase + nw;
    rxmarks = rxbase + nw;
    byteflags = flagbase + nw;
    colours = colourbase + nw;
    length -= d;
    if (k >= linecount) {
        linecount = 1;
        truelines = 1;
        linestarts[0] = 0;
        linestarts[1] = 0;
        capped = false;
    } else {
        // Once the text is full this runs for every received piece: one block
        // move and a subtraction the compiler can vectorise, with the table
        // and its length in locals (through the member they would be reloaded
        // for every entry, as the table could alias them).
        // The table is a window into an allocation twice its size, as the
        // text is: dropping lines moves the window, and only the kept starts
        // are rewritten, in blocks the compiler vectorises.
        int32_t n = linecount - k;
        int32_t lw = linewindow + k;
        if (lw > physmax + 2) {
            std::memmove(linebase, linebase + lw, size_t(n + 1) * sizeof(int32_t));
            lw = 0;
        }
        linewindow = lw;
        int32_t* ls = linebase + lw;
        linestarts = ls;
        int32_t x = 0;
        for (; x + 8 <= n + 1; x += 8)
            for (int32_t j = 0; j < 8; j++) ls[x + j] -= d;
        for (; x <= n; x++) ls[x] -= d;
        linecount -= k;
        truelines -= k;
        capped = truelines > linecount;
    }
    cursor = std::max(cursor - d, 0);
    anchor = std::max(anchor - d, 0);
    sendfrom = std::max(sendfrom - d, 0);
    firstline = std::max(firstline - k, 0);
    droppedlines += k;
    curline = std::max(curline - k, 0);
    find.at = find.at >= d ? find.at - d : -1;
    find.origin = std::max(find.origin - d, 0);
    editcount++;
    forcemodified = true;
}

void editor::dropforbytes(int32_t need) {
    while (need > 0 && length > 0) {
        if (capped && need > linestarts[linecount - 1]) {
            // The folded last line has no known breaks: drop what is known and look again.
            int32_t d = linestarts[linecount - 1];
            dropfront(linecount - 1);
            need -= d;
            fulllayout();
            continue;
        }
        int32_t k = int32_t(std::lower_bound(linestarts + 1, linestarts + linecount + 1, need) - linestarts);
        dropfront(k);
        return;
    }
}

void editor::dropforlines(int32_t limit) {
    while (truelines > limit) {
        int32_t x = truelines - limit;
        if (!capped && x < linecount) {
            dropfront(x);
        } else {
            dropfront(std::min(x, linecount - 1));
            fulllayout();
        }
    }
}

void editor::settext(const char* s, int32_t n) {
    int32_t old = length;
    std::memcpy(text, s, size_t(n));
    if (old > n) std::memset(text + n, 0, size_t(old - n));
    // Text that comes from a file or is cleared has no colours.
    if (coloured) std::memset(colours, 0, size_t(std::max(old, n)) * sizeof(uint16_t));
    find.at = -1;
    find.origin = std::min(find.origin, n);
    editcount++;
    length = n;
    cursor = std::min(cursor, length);
    anchor = std::min(anchor, length);
    sendfrom = std::min(sendfrom, length);
    dirty = false;
    layoutcols = -1;   // lay it all out again
}

int32_t editor::lineof(int32_t q) const {
    if (linecount <= 0) return 0;
    int32_t i = int32_t(std::upper_bound(linestarts, linestarts + linecount, q) - linestarts) - 1;
    return i < 0 ? 0 : i;
}
