#include "ime/imetables.h"
#include "draw/blob.h"
#include <vector>

// Strong references, unlike LUMI_BLOB's weak ones: a static library yields
// its data object only for a strong reference, and the tables are always
// part of the source tree.
#define IMEBLOB(name)                                                              \
    ([]() -> blob {                                                                \
        extern const uint8_t lumidata_ime_##name[];                                \
        extern const uint8_t lumidata_ime_##name##_end[];                          \
        return blob{lumidata_ime_##name, size_t(lumidata_ime_##name##_end - lumidata_ime_##name)}; \
    }())

// The group of an entry as a number: its first three letters, big-endian,
// zero for missing letters, so that a < aa < aaa < aab < ab as the
// dictionary orders its groups.
static uint32_t groupkey(const uint8_t* code) {
    return uint32_t(code[0]) << 16 | uint32_t(code[1]) << 8 | code[2];
}

void wubirange(const imetables& t, const uint8_t* code, int n, bool wholegroup, int32_t& lo, int32_t& hi) {
    int k = n < 3 ? n : 3;
    uint8_t g[3] = {};
    for (int i = 0; i < k; i++) g[i] = code[i];
    uint32_t first = groupkey(g);
    uint32_t last = wholegroup ? first : first + (uint32_t(1) << (8 * (3 - k))) - 1;
    auto lower = [&](uint32_t key) {
        int32_t a = 0, b = t.wubicount;
        while (a < b) {
            int32_t m = a + (b - a) / 2;
            if (groupkey(t.wubicodes + 8 * size_t(m)) < key) a = m + 1; else b = m;
        }
        return a;
    };
    lo = lower(first);
    hi = lower(last + 1);
}

static void buildindexes(imetables& t) {
    static std::vector<int32_t> hintrecord, assocfirst;
    if (t.charcount > 0) {
        hintrecord.assign(size_t(t.charcount), -1);
        for (int32_t i = t.charcount - 1; i >= 0; i--) hintrecord[size_t(t.hintchars[i])] = i;
        t.hintrecord = hintrecord.data();
    }
    if (t.wubicount > 0) {
        assocfirst.assign(size_t(hanzislots) * 4, -1);
        bool complete = true;
        for (int32_t i = 0; i < t.wubicount; i++) {
            const uint8_t* p = t.wubitext + t.wubioffsets[i];
            int32_t slot = t.wubioffsets[i + 1] - t.wubioffsets[i] >= 2 ? hanzislot(p[0], p[1]) : -1;
            if (slot < 0) {
                complete = false;
                continue;
            }
            for (int k = 0; k < 4; k++) {
                int32_t& e = assocfirst[size_t(slot) * 4 + size_t(k)];
                if (e < 0) {
                    e = i;
                    break;
                }
            }
        }
        t.assocfirst = assocfirst.data();
        t.assoccomplete = complete;
    }
}

static imetables load() {
    imetables t;
    blob ct = IMEBLOB(chartable), pc = IMEBLOB(pinyincodes), pn = IMEBLOB(pinyinchars);
    blob hn = IMEBLOB(hintchars), hc = IMEBLOB(hintcodes);
    blob wt = IMEBLOB(wubitext), wo = IMEBLOB(wubioffsets), wc = IMEBLOB(wubicodes);
    size_t n = ct.size / 2;
    // Every parallel array must agree on the record count; otherwise the
    // scans would read past an array, so the method goes without tables.
    bool pinyinok = n > 0 && pc.size == 8 * n && pn.size == 4 * n && hn.size == 4 * n && hc.size == 8 * n;
    if (pinyinok) {
        for (size_t i = 0; i < n && pinyinok; i++) {
            const int32_t* p = reinterpret_cast<const int32_t*>(pn.data);
            const int32_t* h = reinterpret_cast<const int32_t*>(hn.data);
            pinyinok = p[i] >= 0 && size_t(p[i]) < n && h[i] >= 0 && size_t(h[i]) < n;
        }
    }
    if (pinyinok) {
        t.chartable = ct.data;
        t.charcount = int32_t(n);
        t.pinyincodes = pc.data;
        t.pinyinchars = reinterpret_cast<const int32_t*>(pn.data);
        t.hintchars = reinterpret_cast<const int32_t*>(hn.data);
        t.hintcodes = hc.data;
    }
    size_t m = wc.size / 8;
    bool wubiok = m > 0 && wc.size == 8 * m && wo.size == 4 * (m + 1);
    if (wubiok) {
        const int32_t* o = reinterpret_cast<const int32_t*>(wo.data);
        wubiok = o[0] == 0 && size_t(o[m]) == wt.size;
        for (size_t i = 0; i < m && wubiok; i++) wubiok = o[i] <= o[i + 1];
    }
    if (wubiok) {
        t.wubitext = wt.data;
        t.wubicount = int32_t(m);
        t.wubioffsets = reinterpret_cast<const int32_t*>(wo.data);
        t.wubicodes = wc.data;
    }
    buildindexes(t);
    return t;
}

const imetables& imedata() {
    static const imetables t = load();
    return t;
}
