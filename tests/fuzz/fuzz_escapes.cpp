// The escape-sequence filter on any bytes cut into reads as the input says:
// the first byte gives the number of cuts, the next ones the size of each
// read (the last read takes the rest), the rest is the stream. The shown
// text and its colours must be those of the stream in one read; each call
// stays within its room; the shown bytes are the stream's bytes in order,
// and all of them when there is no ESC. A third pass with reads that come
// late (a size byte's top bit) lets held bytes time out: it keeps the same
// bounds.
#include "fuzzcheck.h"
#include "options/escapes.h"
#include <string>
#include <vector>

namespace {

struct shown {
    std::string text;
    std::vector<textcolour> colours;   // of each shown byte
};

void take(escapefilter& f, shown& s, const uint8_t* in, int32_t n, escapeshown r, const uint8_t* out,
          const colourchange* changes, int32_t heldbefore, int32_t changeroom) {
    FUZZCHECK(r.length >= 0 && r.length <= n + heldbefore);
    FUZZCHECK(r.changes >= 0 && r.changes <= changeroom);
    FUZZCHECK(r.text == out || (r.text == in && r.length == n));
    FUZZCHECK(f.heldlength >= 0 && f.heldlength <= escapelimit);
    textcolour c = s.colours.empty() ? textcolour{} : s.colours.back();
    int32_t next = 0;   // the next change
    for (int32_t i = 0; i < r.length; i++) {
        if (next < r.changes && changes[next].at == i) {
            const textcolour& k = changes[next].colour;
            FUZZCHECK(k.fore <= colourdefault && k.back <= colournone);
            FUZZCHECK(!(k == c));   // a change changes something
            c = k;
            next++;
        }
        s.text += char(r.text[i]);
        s.colours.push_back(c);
    }
    FUZZCHECK(next == r.changes);   // offsets increasing and below length
    FUZZCHECK(c == f.shown || r.length == 0);
}

// Feeds the reads; times[i] is when read i comes. Ends with a flush late
// enough to show whatever is held.
shown run(const std::vector<std::string>& reads, const std::vector<int64_t>& times) {
    escapefilter f;
    shown s;
    for (size_t i = 0; i < reads.size(); i++) {
        int32_t n = int32_t(reads[i].size());
        // Exact sizes, so that a write past the room is caught.
        std::vector<uint8_t> out(size_t(escapetextroom(n)));
        std::vector<colourchange> changes(size_t(escapechangeroom(n)));
        const uint8_t* in = reinterpret_cast<const uint8_t*>(reads[i].data());
        int32_t held = f.heldlength;
        escapeshown r = f.filter(in, n, times[i], out.data(), changes.data());
        take(f, s, in, n, r, out.data(), changes.data(), held, escapechangeroom(n));
    }
    std::vector<uint8_t> out(escapelimit);
    colourchange change[1];
    int32_t held = f.heldlength;
    escapeshown r = f.flush(times.back() + escapetimeout, out.data(), change);
    take(f, s, nullptr, 0, r, out.data(), change, held, 1);
    FUZZCHECK(f.heldlength == 0);
    return s;
}

bool subsequence(const std::string& part, const std::string& whole) {
    size_t j = 0;
    for (char c : whole)
        if (j < part.size() && part[j] == c) j++;
    return j == part.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return -1;
    size_t cuts = data[0] % 16;
    if (size < 1 + cuts) return -1;
    const uint8_t* sizes = data + 1;
    std::string stream(reinterpret_cast<const char*>(data + 1 + cuts), size - 1 - cuts);

    shown whole = run({stream}, {0});
    FUZZCHECK(whole.text.size() <= stream.size());
    FUZZCHECK(subsequence(whole.text, stream));
    if (stream.find('\x1b') == std::string::npos) FUZZCHECK(whole.text == stream);

    std::vector<std::string> reads;
    std::vector<int64_t> together, late;
    size_t at = 0;
    int64_t now = 0;
    for (size_t i = 0; i <= cuts; i++) {
        size_t k = i < cuts ? std::min<size_t>(sizes[i] & 0x7F, stream.size() - at) : stream.size() - at;
        reads.push_back(stream.substr(at, k));
        at += k;
        together.push_back(0);
        now += i < cuts && (sizes[i] & 0x80) ? escapetimeout : escapetimeout / 2;
        late.push_back(now);
    }
    shown split = run(reads, together);
    FUZZCHECK(split.text == whole.text);
    FUZZCHECK(split.colours == whole.colours);

    shown timed = run(reads, late);
    FUZZCHECK(subsequence(timed.text, stream));
    return 0;
}
