// One keystroke of the input method: the lookup it runs and the redraw of
// the strip, in pinyin and in wubi mode, for short and long compositions.
#include "draw/surface.h"
#include "ime/imestrip.h"
#include "views/events.h"
#include <benchmark/benchmark.h>
#include <cstring>

namespace {
struct setup {
    ::surface surface;
    imestrip p;
    setup() {
        surface.resize(850, 578);
        p.target = &surface;
        p.right = 850;
        p.layoutcandidates();
    }
};

setup& env() {
    static setup s;
    return s;
}

// Types the last letter of `keys` onto a composition holding the others.
void keystroke(benchmark::State& state, int mode, const char* keys, bool drawstrip) {
    setup& s = env();
    s.p.mode = imemode(mode);
    size_t n = strlen(keys);
    for (auto _ : state) {
        memset(s.p.composition, 0, sizeof s.p.composition);
        memcpy(s.p.composition, keys, n - 1);
        if (drawstrip) {
            s.p.event(eventchar, keys[n - 1], 0, 0, 0, 0);
        } else {
            s.p.composition[n - 1] = keys[n - 1];
            s.p.charlist->clearcandidates();
            s.p.wordlist->clearcandidates();
            if (mode == 1) {
                s.p.scanpos = s.p.pinyinpage(0);
                s.p.associate();
            } else {
                s.p.wubilookup();
            }
        }
        benchmark::DoNotOptimize(s.p.charlist->text[0]);
    }
    s.p.candidatesshown = 0;
}
} // namespace

BENCHMARK_CAPTURE(keystroke, pinyin_a, 1, "a", true);
BENCHMARK_CAPTURE(keystroke, pinyin_zhuang, 1, "zhuang", true);
BENCHMARK_CAPTURE(keystroke, pinyin_nothing, 1, "zhuangz", true);
BENCHMARK_CAPTURE(keystroke, wubi_a, 2, "a", true);
BENCHMARK_CAPTURE(keystroke, wubi_dgnt, 2, "dgnt", true);
BENCHMARK_CAPTURE(keystroke, wubi_fiveletters, 2, "dgntk", true);
BENCHMARK_CAPTURE(keystroke, lookuponly_pinyin_zhuang, 1, "zhuang", false);
BENCHMARK_CAPTURE(keystroke, lookuponly_wubi_dgnt, 2, "dgnt", false);

BENCHMARK_MAIN();
