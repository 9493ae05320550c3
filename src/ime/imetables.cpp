#include "ime/imetables.h"
#include "draw/blob.h"

// Strong references, unlike LUMI_BLOB's weak ones: a static library yields
// its data object only for a strong reference, and the tables are always
// part of the source tree.
#define IMEBLOB(name)                                                              \
    ([]() -> blob {                                                                \
        extern const uint8_t lumidata_ime_##name[];                                \
        extern const uint8_t lumidata_ime_##name##_end[];                          \
        return blob{lumidata_ime_##name, size_t(lumidata_ime_##name##_end - lumidata_ime_##name)}; \
    }())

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
    return t;
}

const imetables& imedata() {
    static const imetables t = load();
    return t;
}
