/*
 * Turns typed letters into Chinese text and draws the strip that shows the mode, the width, the
 * letters typed so far and the numbered candidates. Input enters at event, which edits the
 * composition and looks it up, or passes it on to candidatestep and then finalstep, the last stop
 * before the host. The two candidate lists share the flag candidatesshown with the strip: a list
 * zeroes it when an entry is chosen, and candidatestep then clears the composition.
 */
#include "ime/imestrip.h"
#include "views/events.h"
#include "views/host.h"
#include "draw/surface.h"
#include "ime/imetables.h"
#include <cstring>
#include <initializer_list>


// A3, c + 0x80 for every printable character, except where GB2312 has a
// Chinese form of the mark: 。《》【】、 and the opening quotation marks.
static constexpr auto makefullwidth() {
    struct table { uint8_t p[95][2]; } t{};
    for (int c = 0x20; c <= 0x7E; c++) {
        // For example 'A' is 0x41 and becomes A3 C1. The highest, 0x7E, gives 0xFE, so the sum
        // always fits in a byte.
        t.p[c - 0x20][0] = 0xA3;
        t.p[c - 0x20][1] = uint8_t(c + 0x80);
    }
    auto set = [&](int c, uint8_t a, uint8_t b) { t.p[c - 0x20][0] = a; t.p[c - 0x20][1] = b; };
    set('"', 0xA1, 0xB0);
    set('\'', 0xA1, 0xAE);
    set('.', 0xA1, 0xA3);
    set('<', 0xA1, 0xB6);
    set('>', 0xA1, 0xB7);
    set('[', 0xA1, 0xBE);
    set('\\', 0xA1, 0xA2);
    set(']', 0xA1, 0xBF);
    return t;
}
static constexpr auto fullwidthpairs = makefullwidth();
const uint8_t (&fullwidthtable)[95][2] = fullwidthpairs.p;

const char* imestrip::modename(imemode m) {
    static const char* const names[] = {"英文", "拼音", "五笔"};
    int32_t k = int32_t(m);
    return k >= 0 && k <= 2 ? names[k] : "";
}

imestrip::imestrip() {
    // Digits 0 to 5 belong to one list and 6 to 9 to the other, so a digit typed can be meant for
    // one of them only. The host must be usable before a strip is constructed, as its width is
    // asked for here.
    charlist = new candidatelist(0, 5, &candidatesshown);
    wordlist = new candidatelist(6, 9, &candidatesshown);
    left = 0;
    right = host->surfacewidth();
    layoutcandidates();
}

// The tables are read (checked and indexed) at the first lookup, not at
// start: a session that never turns the input method on never touches them.
void imestrip::readtables() {
    if (tablesread) return;
    tablesread = true;
    const imetables& t = imedata();
    chartable = t.chartable;
    charcount = t.charcount;
    pinyincodes = t.pinyincodes;
    hintcodes = t.hintcodes;
    pinyinchars = t.pinyinchars;
    hintchars = t.hintchars;
    wubitext = t.wubitext;
    wubicount = t.wubicount;
    wubioffsets = t.wubioffsets;
    wubicodes = t.wubicodes;
}

imestrip::~imestrip() {
    delete charlist;
    delete wordlist;
}

void imestrip::layoutcandidates() {
    int32_t w = right;
    top = px(60);
    bottom = px(90);
    cellsize = px(24);
    // The first fifth is left to the labels and the composition, and the lists halve the rest.
    // With w = 1000 they span 200 to 599 and 600 to 1000.
    int32_t b = w / 5 + (w - w / 5) / 2;
    charlist->left = w / 5;
    charlist->right = b - 1;
    wordlist->left = b;
    wordlist->right = w;
    for (candidatelist* l : {charlist, wordlist}) {
        l->top = px(60);
        l->bottom = px(90);
        l->cellwidth = px(12);
    }
}

void imestrip::draw() {
    if (!target) return;
    charlist->placein(host, target);
    wordlist->placein(host, target);
    clearview();
    charlist->draw();
    wordlist->draw();
    // This replaces the size set in layoutcandidates, and event measures clicks with it, so the
    // places that react follow the labels as last drawn. With the lists starting at 200 it is 20:
    // the width label begins at 41 and the composition at 100.
    cellsize = charlist->left / 10;
    if (cellsize >= 2 && cellsize <= maxcellsize) {
        int32_t edge = px(1), height = px(24);
        drawstring(edge, edge, modename(mode), cellsize, height);
        target->color = 0xFF000000;
        drawstring(cellsize * 50 / 24, edge, fullwidth ? "全角" : "半角", cellsize, height);
        drawstring(5 * cellsize, edge, composition, cellsize, height);
    }
}

// The flag candidatesshown is left as it is; callers that close the candidates zero it themselves.
void imestrip::clearall() {
    memset(composition, 0, sizeof composition);
    charlist->clearcandidates();
    wordlist->clearcandidates();
    scanpos = 0;
}

void imestrip::nextmode() {
    mode = mode == imemode::english ? imemode::pinyin : mode == imemode::pinyin ? imemode::wubi : imemode::english;
    // English is not remembered, so Right Shift has a Chinese mode to return to.
    if (mode != imemode::english) lastmode = mode;
}

// The lookup after a letter or a Backspace has changed the composition. In
// wubi mode a complete code with a single entry is committed at once, as if
// its digit 0 had been typed.
bool imestrip::lookupafterletter(int32_t type, int32_t b, int32_t c, int32_t d, int32_t e) {
    if (mode == imemode::pinyin) {
        // The returned position is where the next page starts; '.' continues from it.
        scanpos = pinyinpage(0);
        associate();
        candidatesshown = 1;
        draw();
        return true;
    }
    if (wubilookup()) return candidatestep(type, '0', b, c, d, e);
    candidatesshown = 1;
    draw();
    return true;
}

bool imestrip::event(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    if (type == eventlbuttondown) {
        int32_t dx = a - left, dy = b - top, m = cellsize;
        bool level = dy >= px(2) && dy <= px(24);   // the labels' row
        if (level && m * 50 / 24 < dx && dx < m * 98 / 24) {
            fullwidth = !fullwidth;
            draw();
            return true;
        }
        if (level && m / 24 < dx && dx < 2 * m) {
            nextmode();
            draw();
            return true;
        }
        return candidatestep(type, a, b, c, d, e);
    }
    if (type == eventkeydown) {
        if (a != vkshift || b != rightshiftflags) return candidatestep(type, a, b, c, d, e);
        // Right Shift alone: English with half width <-> the last Chinese
        // mode with full width; with Ctrl it cycles the modes.
        if (d < 0) {
            nextmode();
        } else if (fullwidth) {
            // The width decides here, not the mode: pinyin with half width goes to the other
            // branch and gains full width instead of turning to English.
            fullwidth = 0;
            mode = imemode::english;
        } else {
            mode = lastmode;
            fullwidth = 1;
        }
        draw();
        return true;
    }
    if (type != eventchar || mode == imemode::english) return finalstep(type, a, b, c, d, e);

    int32_t n = int32_t(strnlen(composition, sizeof composition));
    if (a >= 'a' && a <= 'z') {
        // An eighth letter in pinyin, or a sixth in wubi, starts a new composition. The
        // terminating zero below thus lands at index 7 at most, which composition must have room
        // for.
        if ((mode == imemode::pinyin && n >= 7) || (mode == imemode::wubi && n >= 5)) {
            clearall();
            draw();
            n = 0;
        }
        composition[n] = char(a);
        composition[n + 1] = 0;
        charlist->clearcandidates();
        wordlist->clearcandidates();
        scanpos = 0;
        return lookupafterletter(type, b, c, d, e);
    }
    switch (a) {
    case ' ':
        // Space stands for digit 0 while candidates are shown. If that entry is empty, the list
        // still takes the key and closes without sending text.
        return candidatestep(type, candidatesshown ? '0' : a, b, c, d, e);
    case '.':
        if (!candidatesshown) return finalstep(type, a, b, c, d, e);
        scanpos = pinyinpage(scanpos);
        associate();
        draw();
        return true;
    case ',':
        if (!candidatesshown) return finalstep(type, a, b, c, d, e);
        previouspage();
        associate();
        draw();
        return true;
    case charbackspace:
        if (n > 0) {
            // Backspace shortens the composition and looks it up again; the host gets the key only
            // when nothing is composed.
            composition[n - 1] = 0;
            charlist->clearcandidates();
            wordlist->clearcandidates();
            scanpos = 0;
            return lookupafterletter(type, b, c, d, e);
        }
        clearall();
        draw();
        candidatesshown = 0;
        draw();
        return finalstep(type, a, b, c, d, e);
    case charescape:
        clearall();
        draw();
        candidatesshown = 0;
        draw();
        // Escape is used up in the Chinese modes even when nothing was composed.
        return true;
    default:
        return candidatesshown ? candidatestep(type, a, b, c, d, e) : finalstep(type, a, b, c, d, e);
    }
}

bool imestrip::candidatestep(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    // A digit 7 is refused by the first list and taken by the second. Input that neither takes,
    // such as a click outside both, goes on to finalstep.
    bool used = charlist->event(type, a, b, c, d, e);
    if (!used) used = wordlist->event(type, a, b, c, d, e);
    // Also true when no candidates were shown to begin with, so any input coming this way then
    // drops what was composed.
    if (!candidatesshown) {
        clearall();
        draw();
    }
    return used ? true : finalstep(type, a, b, c, d, e);
}

bool imestrip::finalstep(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    if (fullwidth && type == eventchar && a >= 0x20 && a <= 0x7E) {
        uint8_t p0 = fullwidthtable[a - 0x20][0], p1 = fullwidthtable[a - 0x20][1];
        // Quotation marks alternate between their opening and closing forms.
        if (a == '"') {
            // The state flips with each quotation mark typed at full width and is not reset by
            // clearall, so it carries over from one composition to the next.
            p1 = dquoteopen ? 0xB0 : 0xB1;
            dquoteopen = !dquoteopen;
        } else if (a == '\'') {
            p1 = squoteopen ? 0xAE : 0xAF;
            squoteopen = !squoteopen;
        }
        // A character travels as two events, lead byte first, each sign-extended as the candidate
        // lists send theirs: 0xA3 arrives as -93.
        host->dispatch(eventchar, int8_t(p0), 0, 0, 0, 0);
        return host->dispatch(eventchar, int8_t(p1), 0, 0, 0, 0);
    }
    return host->dispatch(type, a, b, c, d, e);
}
