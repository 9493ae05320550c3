// Input: mouse, keys, characters and buttons on the window thread; received
// bytes from the serial thread.
#include "editor/editor.h"
#include "views/events.h"
#include "views/host.h"
#include "base/uilock.h"
#include "base/platform.h"
#include <algorithm>
#include <cstring>
#include <string>


namespace {
// Received text is taken in pieces of at most this many bytes, so a layout
// passes the line limit by no more than its slack before scrollback drops.
constexpr int32_t receivechunk = 2048;

// n colour marks of value m; four at a time, as a coloured log gives every
// received byte its mark.
void fillmarks(uint16_t* p, int32_t n, uint16_t m) {
    // A reset before a line end covers a byte or two: no call for those.
    if (m == 0 && n > 32) {
        std::memset(p, 0, size_t(n) * sizeof(uint16_t));
        return;
    }
    const uint64_t four = uint64_t(m) * 0x0001000100010001ull;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(p + i, &four, sizeof four);
    for (; i < n; i++) p[i] = m;
}
} // namespace

bool editor::event(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t) {
    uiguard guard(uilock());
    if (!enabled) return false;
    if (type >= eventlbuttondown && type <= eventmousewheel) return mouse(type, a, b, c, d);
    if (type == eventkeydown) return key(a);
    if (type == eventchar) return character(a);
    if (type >= eventbutton) return button(type);
    return false;
}

void editor::scrollfromzone(int32_t y) {
    if (linecount <= viewrows) return;
    scrolltoy(y);
    anchor = cursor;
    selecting = 0;
    redraw();
}

bool editor::mouse(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d) {
    int32_t w = right - left, h = bottom - top;
    int32_t x = a - left, y = b - top;
    bool zone = x > w - 2 * cellw;
    bool inside = x >= 0 && x < w && y >= 0 && y < h;
    int32_t cw = cellw != 0 ? cellw : 1, pt = pitch != 0 ? pitch : 1;
    // The find line takes no clicks of its own.
    if (find.open && type != eventmousewheel && x >= 0 && x < w && y >= viewrows * pt && y < h) return true;
    if (type == eventlbuttondown) {
        if (zone) {
            scrollfromzone(y);
            return true;
        }
        selecting = 0;
        if (!inside) return true;
        cursortocell(x / cw, y / pt);
        redraw();
        return false;
    }
    if (type == eventmousemove) {
        if (ignoremoves > 0) {
            ignoremoves--;
            return false;
        }
        if (!(c & 0x0001)) return false;
        if (!inside) return true;
        if (zone) {
            scrollfromzone(y);
            return true;
        }
        cursortocell(x / cw, y / pt);
        selecting = 1;
        redraw();
        return false;
    }
    stepline(d <= 0);
    return false;
}

bool editor::key(int32_t vk) {
    selecting = host->desktop() && host->desktop()->leftshiftdown() ? 1 : 0;
    find.swallowescape = false;
    if (findkey(vk)) return vk == vkreturn;
    switch (vk) {
    case vkreturn:
        enter();
        return true;
    case vkprior: {
        int32_t f = std::max(firstline - viewrows, 0);
        cursortoline(curcol, curline - firstline + f);
        firstline = f;
        redraw();
        break;
    }
    case vknext:
        if (firstline + viewrows >= linecount) break;
        firstline += viewrows;
        cursortoline(curcol, curline + viewrows);
        redraw();
        break;
    case vkend: {
        int32_t l = std::clamp(curline, 0, std::max(linecount - 1, 0));
        cursortoline(linestarts[l + 1] - linestarts[l] - 1, curline);
        redraw();
        break;
    }
    case vkhome:
        cursortoline(0, curline);
        redraw();
        break;
    case vkleft: {
        if (cursor == 0 || (cursor == 1 && text[1] == '\n')) break;
        int32_t q = cursor - 1;
        if (text[q] == '\r') q = cursor - 2;
        if (q >= 0 && uint8_t(text[q]) >= 0x80) q--;
        if (q < 0) q = 0;
        cursortopos(q);
        redraw();
        break;
    }
    case vkup:
        stepline(false);
        break;
    case vkright: {
        auto at = [&](int32_t p) -> uint8_t { return p < length ? uint8_t(text[p]) : 0; };
        int32_t p = cursor, q;
        uint8_t b = at(p);
        if (b == '\r') q = p + 1;
        else if (b < 0x80) q = p + 1 + (at(p + 1) == '\r' ? 1 : 0);
        else if (at(p + 1) >= 0x80) q = p + 2 + (at(p + 2) == '\r' ? 1 : 0);
        else q = p + 1 + (at(p + 1) == '\r' ? 1 : 0);
        cursortopos(std::min(q, length));
        redraw();
        break;
    }
    case vkdown:
        stepline(true);
        break;
    case vkdelete:
        deleteselection();
        redraw();
        break;
    default:
        break;
    }
    return false;
}

void editor::full() {
    showtextfull();
}

bool editor::insertfits(int32_t extra) const {
    return int64_t(length) + extra <= maxtextlength;
}

void editor::enter() {
    if (!insertfits(2)) {
        full();
        return;
    }
    cursortopos(length);
    int32_t p = insertpoint();
    insertbytes(p, "\r\n", 2);
    if (relayout()) {
        removebytes(p, p + 2);
        relayoutfold();
        cursortopos(cursor);
        full();
        return;
    }
    enteraction act = enteraction::astyped;
    char why[entermessagecap] = "";
    if (enterfunc) act = enterfunc(text + sendfrom, std::max(p - sendfrom, 0), why, entermessagecap);
    if (act == enteraction::refused) {
        removebytes(p, p + 2);
        relayoutfold();
        cursortopos(p);
        redraw();
        showmessage(why);
        return;
    }
    cursortopos(p + 2);
    redraw();
    if (length > sendfrom) {
        if (sendfunc && act == enteraction::astyped) sendtyped(text + sendfrom, length - sendfrom);
        sendfrom = length;
    }
}

void editor::sendtyped(const char* typed, int32_t n) {
    if (std::strcmp(lineend, "\r\n") == 0) {
        sendfunc(typed, uint32_t(n));
        return;
    }
    // Every CR LF of the tidy text, pasted lines' ones too, as the line end
    // the port wants; the result is never longer than the text.
    std::string out;
    out.reserve(size_t(n));
    size_t endlen = std::strlen(lineend);
    for (int32_t i = 0; i < n; i++) {
        if (typed[i] == '\r' && i + 1 < n && typed[i + 1] == '\n') {
            out.append(lineend, endlen);
            i++;
        } else {
            out += typed[i];
        }
    }
    // Enter alone with no line end: nothing to send.
    if (!out.empty()) sendfunc(out.data(), uint32_t(out.size()));
}

void editor::typebytes(const char* s, int32_t k) {
    // Typing goes into the part not yet sent only.
    int32_t c = cursor < sendfrom ? length : cursor;
    int32_t delta;
    pointfor(c, &delta);
    if (!insertfits(k + std::max(delta, 0))) {
        full();
        return;
    }
    if (c != cursor) cursortopos(length);
    int32_t p = insertpoint();
    insertbytes(p, s, k);
    if (relayout()) {
        // Would pass the line limit: take the bytes (and a CR added for them) out again.
        removebytes(p, p + k + (delta > 0 ? 1 : 0));
        relayoutfold();
        cursortopos(std::min(p, length));
        full();
        return;
    }
    rxmarks[p] = 0;
    cursortopos(p + k);
    redraw();
}

void editor::backspace() {
    if (cursor == 0 || (cursor == 1 && text[1] == '\n')) return;
    uint8_t b = uint8_t(text[cursor - 1]);
    int32_t q = (b >= 0x80 || b == '\n') ? cursor - 2 : cursor - 1;
    if (q < 0) q = 0;
    removebytes(q, cursor);
    relayoutfold();
    cursortopos(q);
    redraw();
}

bool editor::character(int32_t code) {
    selecting = 0;
    if (findcharacter(code)) return false;
    switch (code) {
    case ctrlc:
        if (sendfunc) {
            const char etx = 3;
            sendfunc(&etx, 1);
        } else {
            copyselection();
        }
        return false;
    case charbackspace:
        if (cursor != anchor) {
            deleteselection();
            redraw();
        } else {
            backspace();
        }
        return false;
    case charreturn:
        return false;
    case ctrlv:
        pasteclipboard();
        return false;
    case ctrlx:
        cutselection();
        return false;
    default:
        break;
    }
    uint8_t b = uint8_t(code);
    if (b >= 0x80) {
        if (pendinglead == 0) {
            pendinglead = b;
            return false;
        }
        char pair[2] = {char(pendinglead), char(b)};
        pendinglead = 0;
        // The input method's full-width space.
        if (uint8_t(pair[0]) == 0xA3 && b == 0xA0) return false;
        typebytes(pair, 2);
        return false;
    }
    pendinglead = 0;
    char one = char(b);
    typebytes(&one, 1);
    return false;
}

bool editor::button(int32_t type) {
    switch (type) {
    case buttonload: openload(); break;
    case buttonsave: savecommand(); break;
    case buttonsaveas: opensaveas(); break;
    case buttonclear: cleartext(); break;
    case buttoncopy: copyselection(); break;
    case buttonpaste: pasteclipboard(); break;
    case buttoncut: cutselection(); break;
    case buttonconnect:
        cursortopos(0);
        cursortoline(curcol, curline);
        redraw();
        break;
    case buttondisconnect:
        cursortopos(length);
        cursortoline(curcol, curline);
        redraw();
        break;
    default: break;
    }
    return false;
}

void editor::addreceived(const char* bytes, int32_t n, const colourrun* runs, int32_t count) {
    uiguard guard(uilock());
    if (!bytes || n <= 0) return;
    if (!runs) count = 0;
    // The colour in force at the first byte not yet placed, and the next run.
    uint16_t mark = 0;
    int32_t run = 0, done = 0;
    // A piece larger than the whole text can hold: its oldest bytes would be
    // dropped first anyway.
    if (n > maxtextlength) {
        done = n - maxtextlength;
        bytes += done;
        n = maxtextlength;
    }
    // While the find line is open the cursor stays on what the user looks
    // at, unless it stood at the end, which it follows.
    bool stay = find.open && cursor < length;
    if (relayout()) dropforlines(maxlines - scrolllines);
    // Received text stops typingroom short of the capacity, not only when it
    // passes it: a board that keeps printing would otherwise creep up to the
    // last byte between drops and leave no room for a typed key. Only the
    // received and sent part before sendfrom is scrollback. A drop rewrites
    // the whole table of line starts, so it makes room for scrollstep bytes
    // more than the piece needs: the pieces that follow find room without
    // one. Only a piece that is itself larger than the scrollback before it
    // drops again between its chunks, from its own older bytes.
    int32_t need = length + n - maxtextlength;
    if (need + typingroom > 0) dropforbytes(std::min(need + scrollstep, std::max(need, sendfrom)));
    while (n > 0) {
        int32_t k = std::min(n, receivechunk);
        need = length + k - maxtextlength;
        if (need + typingroom > 0) dropforbytes(std::min(need + scrollstep, std::max(need, sendfrom)));
        int32_t at = sendfrom;
        insertbytes(at, bytes, k);
        std::fill(rxmarks + at, rxmarks + at + k, uint8_t(1));
        for (int32_t q = 0; q < k;) {
            while (run < count && runs[run].at <= done + q) mark = runs[run++].mark;
            int32_t next = run < count ? std::min(runs[run].at - done, k) : k;
            if (mark) coloured = true;
            if (coloured) fillmarks(colours + at + q, next - q, mark);
            q = next;
        }
        done += k;
        sendfrom += k;
        if (!stay || cursor >= at) cursor += k;
        if (relayout()) dropforlines(maxlines - scrolllines);
        bytes += k;
        n -= k;
    }
    cursortopos(cursor);
    anchor = cursor;
    // Drawn once before the next presentation: pieces can come faster than
    // anyone sees them.
    if (!host->requestdraw(this)) redraw();
}
