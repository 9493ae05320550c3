// The find line: what Ctrl+F opens at the foot of the editor, the search
// behind Enter, F3 and Shift+F3, the matches marked on screen, and the
// status line while it is open.
#include "editor/editor.h"
#include "editor/findtext.h"
#include "base/platform.h"
#include "views/events.h"
#include "views/host.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

bool editor::shifted() const {
    platform* p = host->desktop();
    return p && p->shiftdown();
}

int32_t editor::knownstart(int32_t q) const {
    // A display line's start begins a character: the search's walk back to
    // a character boundary stops there instead of at the text's start.
    if (linecount <= 0 || q <= 0) return 0;
    return std::min(linestarts[lineof(std::min(q, length))], q);
}

void editor::keepmatch() {
    // Bytes put in or taken out before the match may have made its first
    // byte the second of a pair: it is a match still only if the search
    // finds it there. The text cut after it keeps the search short.
    if (findnext(text, find.at + find.length, find.needle, find.length, find.at, 0, false).at != find.at) find.at = -1;
}

void editor::openfind() {
    if (!find.open) {
        find.open = true;
        find.origin = cursor;
        find.at = -1;
        find.lead = 0;
        find.wrapped = false;
        // A selection on one line is what the user wants to find.
        int32_t lo = std::min(cursor, anchor), hi = std::max(cursor, anchor);
        if (hi > lo) {
            hi = std::min(rangeend(hi), length);
            if (hi - lo <= findcapacity && !std::memchr(text + lo, '\n', size_t(hi - lo)) &&
                !std::memchr(text + lo, '\r', size_t(hi - lo))) {
                std::memcpy(find.needle, text + lo, size_t(hi - lo));
                find.length = hi - lo;
                find.needle[find.length] = 0;
                find.origin = lo;
            }
        }
        selecting = 0;
        anchor = cursor;
        relayoutfold();   // one display row less for the text
        search(find.origin, true);
    }
    find.fresh = find.length > 0;
    draw();
    showmessage(find.note);
}

void editor::closefind() {
    if (!find.open) return;
    find.open = false;
    find.lead = 0;
    relayoutfold();
    cursortopos(find.at >= 0 ? find.at : cursor);
    draw();
}

void editor::search(int32_t from, bool forward) {
    find.wrapped = false;
    find.backward = !forward;
    find.at = -1;
    if (find.length > 0 && length > 0) {
        from = std::clamp(from, 0, length);
        found f = forward ? findnext(text, length, find.needle, find.length, from, knownstart(from), true)
                          : findprevious(text, length, find.needle, find.length, from, knownstart(from), true);
        find.at = f.at;
        find.wrapped = f.wrapped;
    }
    selecting = 0;
    // Nothing looked for: back where the line was opened.
    if (find.at >= 0) cursortopos(find.at);
    else if (find.length == 0) cursortopos(find.origin);
    findnote();
}

void editor::findstep(bool forward) {
    if (!find.open) {
        // F3 with the line closed: opening finds the first match from the
        // cursor on; Shift+F3 the last one before it.
        openfind();
        find.fresh = false;
        if (!forward && find.length > 0) search(find.origin, false);
    } else if (find.length > 0) {
        find.fresh = false;
        // On from one byte past the match, so that overlapping matches ("aa"
        // in "aaaa") are each visited in turn.
        int32_t from = find.at >= 0 ? find.at + (forward ? 1 : 0) : cursor;
        search(from, forward);
    }
    draw();
    // Each search's outcome goes to the message log too.
    showmessage(find.note);
}

void editor::findnote() {
    find.counted = editcount;
    char* n = find.note;
    const size_t cap = sizeof find.note;
    if (find.length <= 0) {
        std::snprintf(n, cap, "查找：输入要找的文字，回车或F3找下一个，Shift+F3找上一个，Esc关闭");
        return;
    }
    findcount c = countmatches(text, length, find.needle, find.length, std::max(find.at, 0));
    if (c.total == 0) {
        std::snprintf(n, cap, "没有找到“%s”", find.needle);
    } else if (find.at < 0) {
        std::snprintf(n, cap, "共%d个", c.total);
    } else {
        int k = std::snprintf(n, cap, "第%d个，共%d个", c.before + 1, c.total);
        if (find.wrapped && k > 0 && size_t(k) < cap)
            std::snprintf(n + k, cap - size_t(k), "%s", find.backward ? "，已从末尾找起" : "，已从头找起");
    }
}

bool editor::findkey(int32_t vk) {
    if (vk == vkf3) {
        findstep(!shifted());
        return true;
    }
    if (!find.open) return false;
    if (vk == vkreturn) {
        findstep(!shifted());
        return true;
    }
    if (vk == vkescape) {
        closefind();
        find.swallowescape = true;
        return true;
    }
    return false;
}

bool editor::findcharacter(int32_t code) {
    if (code == charescape && find.swallowescape) {
        find.swallowescape = false;
        return true;
    }
    find.swallowescape = false;
    if (code == ctrlf) {
        openfind();
        return true;
    }
    if (!find.open) return false;
    // Copy and cut act on the text as ever (Ctrl+C goes to the line once
    // connected).
    if (code == ctrlc || code == ctrlx) return false;
    uint8_t b = uint8_t(code);
    if (code == charbackspace) {
        find.lead = 0;
        if (find.fresh) {
            find.length = 0;
        } else if (find.length > 0) {
            // The needle holds whole characters: its last one is a pair when
            // the walk from its start says so.
            int32_t k = 0, last = 0;
            while (k < find.length) {
                last = k;
                k += uint8_t(find.needle[k]) >= 0x80 && k + 1 < find.length ? 2 : 1;
            }
            find.length = last;
        }
        find.fresh = false;
        find.needle[find.length] = 0;
        search(find.origin, true);
        draw();
        showmessage(find.note);
        return true;
    }
    if (code == ctrlv) {
        std::string clip;
        platform* p = host->desktop();
        if (!p || !p->getclipboard(clip) || clip.empty()) return true;
        // Its first line, tidied as any pasted text is.
        std::string t(clip.size() * 2 + 1, '\0');
        int32_t k = tidytext(clip.data(), int32_t(clip.size()), t.data());
        if (const void* cr = std::memchr(t.data(), '\r', size_t(k))) k = int32_t(static_cast<const char*>(cr) - t.data());
        findappend(t.data(), k);
        return true;
    }
    // No control byte goes into the needle, and none into the text either
    // while the line is open.
    if (b < 0x20 || b == 0x7F) return true;
    if (b >= 0x80) {
        if (!find.lead) {
            find.lead = b;
            return true;
        }
        const char pair[2] = {char(find.lead), char(b)};
        find.lead = 0;
        // The input method's full-width space, as in the text.
        if (uint8_t(pair[0]) != 0xA3 || b != 0xA0) findappend(pair, 2);
        return true;
    }
    find.lead = 0;
    const char one = char(b);
    findappend(&one, 1);
    return true;
}

void editor::findappend(const char* s, int32_t k) {
    if (find.fresh) {
        find.length = 0;
        find.fresh = false;
    }
    // Whole characters, as many as fit.
    int32_t take = 0;
    while (take < k) {
        int32_t w = uint8_t(s[take]) >= 0x80 && take + 1 < k ? 2 : 1;
        if (find.length + take + w > findcapacity) break;
        take += w;
    }
    std::memcpy(find.needle + find.length, s, size_t(take));
    find.length += take;
    find.needle[find.length] = 0;
    // A longer needle still matches where the current match begins, if
    // anywhere: the search goes on from there.
    search(find.at >= 0 ? find.at : find.origin, true);
    draw();
    showmessage(find.note);
}

int32_t editor::visiblematches(int32_t* starts, int32_t cap) const {
    if (!find.open || find.length <= 0 || length <= 0 || linecount <= 0 || viewrows <= 0) return 0;
    int32_t first = std::clamp(firstline, 0, linecount - 1);
    int32_t last = std::min(firstline + viewrows, linecount);
    if (last <= first) return 0;
    int32_t viewstart = linestarts[first], viewend = linestarts[last];
    // A match that begins before the first line shown may reach into it.
    int32_t from = knownstart(std::max(viewstart - find.length + 1, 0));
    // No further than the last match that can show: the needle holds whole
    // characters, so the text cut there finds the same matches before it.
    int32_t n = int32_t(std::min<int64_t>(length, int64_t(viewend) + find.length - 1));
    int32_t count = 0;
    while (count < cap && from < n) {
        found f = findnext(text, n, find.needle, find.length, from, knownstart(from), false);
        if (f.at < 0 || f.at >= viewend) break;
        if (f.at + find.length > viewstart) starts[count++] = f.at;
        from = f.at + 1;
    }
    return count;
}
