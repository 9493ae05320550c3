// The dictionary lookups behind the candidate lists. Every one gives what a
// scan of a table in its stored order gives: that order is the order of the
// candidates. The indexes of imetables let the wubi scans start and end at
// the group that can hold the composition, and let associate go straight to
// the first entries of each character, so a keystroke costs microseconds.
#include "ime/imetables.h"
#include "ime/imestrip.h"
#include <algorithm>
#include <cstring>

namespace {
// The longest entry text a wubi candidate shows: with its code (8 bytes) and
// a space it fits the candidate's 64 bytes.
constexpr int32_t wubitextmax = 48;
} // namespace

const uint8_t* hintcode(int32_t charnum) {
    const imetables& t = imedata();
    if (charnum < 0 || charnum >= t.charcount) return nullptr;
    if (t.hintrecord) return t.hintrecord[charnum] < 0 ? nullptr : t.hintcodes + 8 * size_t(t.hintrecord[charnum]);
    for (int32_t i = 0; i < t.charcount; i++)
        if (t.hintchars[i] == charnum) return t.hintcodes + 8 * size_t(i);
    return nullptr;
}

int32_t imestrip::complen() const {
    int32_t n = int32_t(strnlen(composition, sizeof composition));
    return n > 8 ? 8 : n;    // only the first 8 bytes take part in lookups
}

uint64_t imestrip::compword() const {
    uint8_t code[8] = {};
    memcpy(code, composition, size_t(complen()));
    return codeword(code);
}

// A pinyin candidate is exactly 7 bytes: the character, its wubi code as a
// typing hint, then spaces.
void imestrip::placepinyin(int32_t digit, int32_t record) {
    int32_t ch = pinyinchars[record];
    char cand[7];
    memset(cand, ' ', sizeof cand);
    memcpy(cand, chartable + 2 * size_t(ch), 2);
    if (const uint8_t* h = hintcode(ch))
        for (int i = 0; i < 5 && h[i]; i++) cand[2 + i] = char(h[i]);
    charlist->setcandidate(char('0' + digit), cand, 7);
    memcpy(shownchars[digit], chartable + 2 * size_t(ch), 2);
}

int32_t imestrip::pinyinpage(int32_t p) {
    readtables();
    candidatesshown = 1;
    int32_t n = complen();
    if (n == 0) return p;
    if (p < 0) p = 0;
    uint64_t mask = prefixmask(n), w = compword();
    int32_t digit = 0;
    for (int32_t i = p; i < charcount; i++) {
        if ((codeword(pinyincodes + 8 * size_t(i)) & mask) != w) continue;
        placepinyin(digit++, i);
        if (digit == 6) return i + 1;
    }
    return charcount;
}

// Pages run in steps of six matches from the first record, forward by
// pinyinpage and backward here, so the page before the one on display is
// always a full one: count the matches up to the scan position, step back
// over the page on display (six, or what the last page held) and show the
// six before it. From the first page there is nothing before: it stays.
void imestrip::previouspage() {
    readtables();
    candidatesshown = 1;
    int32_t n = complen();
    if (n == 0) return;
    uint64_t mask = prefixmask(n), w = compword();
    int32_t end = scanpos < charcount ? scanpos : charcount;
    int32_t matches = 0;
    for (int32_t i = 0; i < end; i++)
        if ((codeword(pinyincodes + 8 * size_t(i)) & mask) == w) matches++;
    int32_t ondisplay = matches % 6 == 0 ? (matches ? 6 : 0) : matches % 6;
    int32_t first = matches - ondisplay - 6;
    if (first < 0) {
        scanpos = pinyinpage(0);
        return;
    }
    int32_t ordinal = 0, digit = 0;
    for (int32_t i = 0; i < charcount && digit < 6; i++) {
        if ((codeword(pinyincodes + 8 * size_t(i)) & mask) != w) continue;
        if (ordinal++ < first) continue;
        placepinyin(digit++, i);
        scanpos = i + 1;
    }
}

void imestrip::associate() {
    readtables();
    candidatesshown = 1;
    int32_t digit = 6;
    const imetables& t = imedata();
    if (wubitext == t.wubitext && t.assocfirst && t.assoccomplete) {
        // The first four entries of each character; the first four of all
        // of them together are the first four a scan would meet.
        int32_t found[24];
        int32_t n = 0;
        for (int k = 0; k < 6; k++) {
            int32_t slot = hanzislot(uint8_t(shownchars[k][0]), uint8_t(shownchars[k][1]));
            if (slot < 0) continue;   // no entry begins with anything but a hanzi
            for (int j = 0; j < 4; j++)
                if (t.assocfirst[4 * slot + j] >= 0) found[n++] = t.assocfirst[4 * slot + j];
        }
        std::sort(found, found + n);
        n = int32_t(std::unique(found, found + n) - found);
        for (int32_t j = 0; j < n && digit <= 9; j++) {
            int32_t i = found[j];
            wordlist->setcandidate(char('0' + digit++), reinterpret_cast<const char*>(wubitext + wubioffsets[i]),
                                wubioffsets[i + 1] - wubioffsets[i]);
        }
        return;
    }
    for (int32_t i = 0; i < wubicount && digit <= 9; i++) {
        const uint8_t* t = wubitext + wubioffsets[i];
        for (int k = 0; k < 6; k++) {
            if (t[0] == uint8_t(shownchars[k][0]) && t[1] == uint8_t(shownchars[k][1])) {
                wordlist->setcandidate(char('0' + digit++), reinterpret_cast<const char*>(t),
                                    wubioffsets[i + 1] - wubioffsets[i]);
                break;
            }
        }
    }
}

bool imestrip::wubilookup() {
    readtables();
    int32_t n = complen();
    if (n == 0) return false;
    candidatesshown = 1;
    uint64_t w = compword(), mask = prefixmask(n);
    // A wubi candidate: the entry's text, its code, one space.
    auto place = [&](candidatelist* list, int32_t digit, int32_t i) {
        char cand[64];
        int32_t len = wubioffsets[i + 1] - wubioffsets[i];
        if (len > wubitextmax) len = wubitextmax;
        memcpy(cand, wubitext + wubioffsets[i], size_t(len));
        const uint8_t* code = wubicodes + 8 * size_t(i);
        for (int k = 0; k < 8 && code[k]; k++) cand[len++] = char(code[k]);
        cand[len++] = ' ';
        list->setcandidate(char('0' + digit), cand, len);
    };
    // Entries of the composition's code all lie in its group, and longer
    // codes that begin with it in the groups that begin with its letters.
    int32_t lo = 0, hi = wubicount, plo = 0, phi = wubicount;
    const imetables& t = imedata();
    if (wubicodes == t.wubicodes) {
        const uint8_t* c = reinterpret_cast<const uint8_t*>(composition);
        wubirange(t, c, n, true, lo, hi);
        wubirange(t, c, n, false, plo, phi);
    }
    int32_t placed = 0;
    for (int32_t i = lo; i < hi && placed < 6; i++)
        if (codeword(wubicodes + 8 * size_t(i)) == w) place(charlist, placed++, i);
    if (placed == 1 && n == 4) return true;
    int32_t digit = 6;
    for (int32_t i = plo; i < phi && digit <= 9; i++) {
        uint64_t c = codeword(wubicodes + 8 * size_t(i));
        if ((c & mask) == w && c != w) place(wordlist, digit++, i);
    }
    return false;
}
