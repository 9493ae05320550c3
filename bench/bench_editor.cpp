// The editor on a full buffer (999,999 bytes of mixed ASCII and GBK lines, as
// a long serial session leaves it): one received piece of 64 bytes with its
// layout and its redraw, and one Down key with its redraw. Both must stay
// well under a millisecond so that the display keeps up with fast lines and
// the window keeps answering. The find line on the same text: F3 (a search
// through the whole text and the count of every match for the status line,
// with the redraw), and a screen drawn with its matches marked, each well
// under 10 ms; a screen of coloured text beside a plain one.
#include "nodesktop.h"
#include "draw/damage.h"
#include "draw/font.h"
#include "editor/editor.h"
#include "views/events.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Lines as a device and its user produce them: log lines, numbers, Chinese
// status texts, some tabs.
std::string mixedline(unsigned i) {
    static const char* hz[] = {"温度正常", "串口工具接收数据", "发送文件完成", "电压", "中文输入法测试行"};
    std::string s;
    s.append("[").append(std::to_string(100000 + i)).append("] ");
    switch (i % 4) {
    case 0: s.append("uart0: rx=115200 tx ok status 0x3F"); break;
    case 1: s.append(hz[i % 5]).append(" value=").append(std::to_string(i * 37 % 1000)); break;
    case 2: s.append("\tsensor\t").append(hz[(i / 3) % 5]).append(" reading 23.5C"); break;
    default: s.append("the quick brown fox jumps over the lazy dog again and again"); break;
    }
    s.append("\r\n");
    return s;
}

editor* fullbuffer() {
    static editor* e = nullptr;
    if (e) return e;
    e = startnodesktop().win.edit;
    std::string text;
    for (unsigned i = 0; text.size() < size_t(textcapacity) + 4096; i++) text += mixedline(i);
    e->addreceived(text.data(), int32_t(text.size()));
    startnodesktop().win.flushpending();
    return e;
}

// A window at 96 dpi (k = 1) or on a 2x screen (k = 2), twice as large each
// way, its editor full; one for each k, kept from one benchmark to the next.
context& fullwindow(int32_t k) {
    static benchapp* apps[3] = {};
    if (!apps[k]) {
        apps[k] = new benchapp;
        apps[k]->ctx.layout.rescale(scale{96 * k, 100});
        apps[k]->ctx.layout.build(850 * k, 578 * k);
        std::string text;
        for (unsigned i = 0; text.size() < size_t(textcapacity) + 4096; i++) text += mixedline(i);
        apps[k]->ctx.win.edit->addreceived(text.data(), int32_t(text.size()));
        apps[k]->ctx.win.flushpending();
    }
    return apps[k]->ctx;
}

void checkfont(benchmark::State& state) {
    if (fontcount == 0) state.SkipWithError("no built-in font: drawing would draw nothing");
}
} // namespace

static void BM_Receive64WithDraw(benchmark::State& state) {
    editor* e = fullbuffer();
    checkfont(state);
    std::string feed;
    for (unsigned i = 0; feed.size() < 1 << 20; i++) feed += mixedline(i * 7 + 3);
    size_t at = 0;
    for (auto _ : state) {
        if (at + 64 > feed.size()) at = 0;
        e->addreceived(feed.data() + at, 64);
        startnodesktop().win.flushpending();
        at += 64;
    }
    state.counters["length"] = e->length;
    state.counters["lines"] = e->linecount;
    state.SetBytesProcessed(int64_t(state.iterations()) * 64);
}

static void BM_Receive64LayoutOnly(benchmark::State& state) {
    editor* e = fullbuffer();
    std::string feed;
    for (unsigned i = 0; feed.size() < 1 << 20; i++) feed += mixedline(i * 5 + 1);
    size_t at = 0;
    for (auto _ : state) {
        if (at + 64 > feed.size()) at = 0;
        e->addreceived(feed.data() + at, 64);
        at += 64;
    }
    startnodesktop().win.flushpending();
    state.SetBytesProcessed(int64_t(state.iterations()) * 64);
}

static void BM_Receive4096WithDraw(benchmark::State& state) {
    editor* e = fullbuffer();
    checkfont(state);
    std::string feed;
    for (unsigned i = 0; feed.size() < 4 << 20; i++) feed += mixedline(i * 3 + 2);
    size_t at = 0;
    for (auto _ : state) {
        if (at + 4096 > feed.size()) at = 0;
        e->addreceived(feed.data() + at, 4096);
        startnodesktop().win.flushpending();
        at += 4096;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4096);
}

static void BM_Receive4096LayoutOnly(benchmark::State& state) {
    editor* e = fullbuffer();
    std::string feed;
    for (unsigned i = 0; feed.size() < 4 << 20; i++) feed += mixedline(i * 11 + 5);
    size_t at = 0;
    for (auto _ : state) {
        if (at + 4096 > feed.size()) at = 0;
        e->addreceived(feed.data() + at, 4096);
        at += 4096;
    }
    startnodesktop().win.flushpending();
    state.SetBytesProcessed(int64_t(state.iterations()) * 4096);
}

static void BM_KeyDownWithDraw(benchmark::State& state) {
    editor* e = fullbuffer();
    checkfont(state);
    e->cursortopos(e->length / 3);
    for (auto _ : state) {
        if (e->curline >= e->linecount - 1) {
            state.PauseTiming();
            e->cursortopos(e->length / 3);
            state.ResumeTiming();
        }
        startnodesktop().win.dispatch(eventkeydown, vkdown, 0, 1, 0, 0);
    }
}

// A typed key at the end of a full editor as the window meets it: the
// character (or a Backspace, in turn, so the line keeps its length), its
// redraw and the presenter's comparison of the drawn rows with the screen
// (draw/damage.h, as the GTK shell does it), on a window at 96 dpi (1) or on
// a 2x screen (2), twice as large each way.
static void BM_TypeKeyPresented(benchmark::State& state) {
    context& ctx = fullwindow(int32_t(state.range(0)));
    checkfont(state);
    // The first key after the fill draws the whole view once.
    ctx.win.onchar('a', 1, 0x1E);
    ctx.win.onchar(charbackspace, 1, 0x0E);
    shownhashes shown;
    damagelist d;
    takedamage(ctx.win.surface, shown, d);
    int64_t area = 0;
    bool typed = false;
    for (auto _ : state) {
        if (typed) ctx.win.onchar(charbackspace, 1, 0x0E);
        else ctx.win.onchar('a', 1, 0x1E);
        typed = !typed;
        ctx.win.flushpending();
        takedamage(ctx.win.surface, shown, d);
        for (int32_t i = 0; i < d.count; i++) area += int64_t(d.rects[i].w) * d.rects[i].h;
    }
    state.counters["pixels"] = benchmark::Counter(double(area), benchmark::Counter::kAvgIterations);
}

// A letter and Enter at the end of a full editor whose view is full: each
// Enter ends the line and scrolls the view by one line, as a user typing
// commands meets it,
// with the presenter's comparison, at 96 dpi (1) and on a 2x screen (2).
static void BM_EnterPresented(benchmark::State& state) {
    context& ctx = fullwindow(int32_t(state.range(0)));
    checkfont(state);
    ctx.win.onchar('a', 1, 0x1E);
    shownhashes shown;
    damagelist d;
    ctx.win.flushpending();
    takedamage(ctx.win.surface, shown, d);
    int64_t area = 0;
    int32_t first = ctx.win.edit->firstline;
    int32_t n = 0;
    for (auto _ : state) {
        // A letter first, so that no two lines in view look alike.
        ctx.win.onchar('a' + n++ % 26, 1, 0x1E);
        ctx.win.dispatch(eventkeydown, vkreturn, 0, 1, 0, 0);
        ctx.win.flushpending();
        takedamage(ctx.win.surface, shown, d);
        for (int32_t i = 0; i < d.count; i++) area += int64_t(d.rects[i].w) * d.rects[i].h;
    }
    state.counters["pixels"] = benchmark::Counter(double(area), benchmark::Counter::kAvgIterations);
    state.counters["scrolled"] = double(ctx.win.edit->firstline - first);
}

static void BM_DrawOnly(benchmark::State& state) {
    editor* e = fullbuffer();
    checkfont(state);
    e->cursortopos(e->length / 2);
    for (auto _ : state) e->draw();
}

// F3 through the whole text: "uart0: RX=115200" (letters of either case) is
// in one line of four, "电压异常" (Chinese) nowhere, so its search reads the
// whole text and wraps; each with the count for "第k个，共N个" and the redraw.
static void BM_FindStep(benchmark::State& state) {
    editor* e = fullbuffer();
    checkfont(state);
    const char* needles[][2] = {{"uart0: RX=115200", "ascii, a line in four"}, {"电压异常", "gbk, nowhere"}};
    const char* needle = needles[state.range(0)][0];
    e->cursortopos(0);
    e->openfind();
    e->find.length = int32_t(std::strlen(needle));
    std::memcpy(e->find.needle, needle, size_t(e->find.length) + 1);
    e->find.fresh = false;
    for (auto _ : state) e->findstep(true);
    state.SetLabel(needles[state.range(0)][1]);
    state.SetBytesProcessed(int64_t(state.iterations()) * e->length);
    e->closefind();
}

// One screen drawn with its matches marked: "e" is in nearly every word.
static void BM_DrawWithMatches(benchmark::State& state) {
    editor* e = fullbuffer();
    checkfont(state);
    e->cursortopos(e->length / 2);
    e->openfind();
    std::strcpy(e->find.needle, state.range(0) ? "e" : "value");
    e->find.length = int32_t(std::strlen(e->find.needle));
    e->findstep(true);
    int32_t starts[findshowncap];
    state.counters["marked"] = e->visiblematches(starts, findshowncap);
    for (auto _ : state) e->draw();
    e->closefind();
}

// A screen of received text every line of which has its colour, bold and
// a background now and then, against the same screen without colours.
static void BM_DrawColoured(benchmark::State& state) {
    editor* e = fullbuffer();
    checkfont(state);
    std::string text;
    std::vector<colourrun> runs;
    for (unsigned i = 0; text.size() < 8192; i++) {
        runs.push_back({int32_t(text.size()),
                        state.range(0) ? colourmark::make(int32_t(i % 16), i % 5 ? -1 : int32_t(i % 8), i % 3 == 0) : uint16_t(0)});
        text += mixedline(i);
    }
    e->addreceived(text.data(), int32_t(text.size()), runs.data(), int32_t(runs.size()));
    e->cursortopos(e->length);
    startnodesktop().win.flushpending();
    for (auto _ : state) e->draw();
}

static void BM_FullLayout(benchmark::State& state) {
    editor* e = fullbuffer();
    for (auto _ : state) e->wraplines();
    state.SetBytesProcessed(int64_t(state.iterations()) * e->length);
}

BENCHMARK(BM_Receive64WithDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Receive64LayoutOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Receive4096WithDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Receive4096LayoutOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyDownWithDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeKeyPresented)->DenseRange(1, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnterPresented)->DenseRange(1, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindStep)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawWithMatches)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawColoured)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
