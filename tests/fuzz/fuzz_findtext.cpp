// Finding text against the obvious slow way (findreference.h). The input:
// a byte of choices (wrap, which known boundary), the needle's length, two
// bytes of position, then the needle and the text. findnext, findprevious
// and countmatches must answer what the slow way answers.
#include "editor/findtext.h"
#include "findreference.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 2048) return -1;
    bool wrap = data[0] & 1;
    uint8_t pickknown = data[0] >> 1;
    // Short needles mostly; now and then one about as long as the tables.
    size_t m = data[1] < 0xF8 ? data[1] % 12 : size_t(findneedlelimit) - 4 + (data[1] & 7);
    size_t rest = size - 4;
    if (m > rest) m = rest;
    std::string needle(reinterpret_cast<const char*>(data + 4), m);
    std::string text(reinterpret_cast<const char*>(data + 4 + m), rest - m);
    int32_t n = int32_t(text.size());
    // A position a little outside the text now and then.
    int32_t at = int32_t((data[2] | data[3] << 8) % (n + 3)) - 1;

    referencefind ref(text, needle);
    // A boundary at or before at for known, chosen by the input; a
    // wrong-side one (past at) now and then, which must count as 0.
    std::vector<int32_t> starts{0};
    for (const std::string& ch : referencefind::characters(text)) starts.push_back(starts.back() + int32_t(ch.size()));
    int32_t known = 0;
    if (pickknown == 0x7F) known = at + 1;
    else
        for (int32_t s : starts)
            if (s <= at && pickknown-- > 0) known = s;

    int32_t clamped = at < 0 ? 0 : at > n ? n : at;
    bool wrapped;
    int32_t want = ref.next(clamped, wrap, wrapped);
    found f = findnext(text.data(), n, needle.data(), int32_t(m), at, known, wrap);
    FUZZCHECK(f.at == want && f.wrapped == wrapped);
    want = ref.previous(clamped, wrap, wrapped);
    f = findprevious(text.data(), n, needle.data(), int32_t(m), at, known, wrap);
    FUZZCHECK(f.at == want && f.wrapped == wrapped);
    findcount c = countmatches(text.data(), n, needle.data(), int32_t(m), at);
    int32_t before = 0;
    for (int32_t p : ref.matches) before += p < at;
    FUZZCHECK(c.total == int32_t(ref.matches.size()) && c.before == before);
    return 0;
}
