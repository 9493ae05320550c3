// Finding text in a full editor (999,999 bytes of mixed ASCII and GBK
// lines, as a long serial session leaves it): one find that has to look at
// the whole text, forward and backward, and counting every match for the
// status bar's "第k个，共N个". Each must stay well under 10 ms so that find
// keeps up with typing in the find box. The last two are the hard cases: a
// text of Chinese alone (every candidate inside a run of pairs), and a
// needle that almost matches everywhere.
#include "editor/findtext.h"
#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr int32_t textlength = 999999;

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

// The mixed text with marker at its very end (or start).
std::string mixedtext(const std::string& marker, bool atstart) {
    std::string t;
    for (unsigned i = 0; t.size() < size_t(textlength); i++) t += mixedline(i);
    t.resize(size_t(textlength) - marker.size());
    // Cut on a character boundary: no pair left half.
    size_t q = t.size();
    while (q > 0 && uint8_t(t[q - 1]) >= 0x80) q--;
    if ((t.size() - q) % 2) t.back() = ' ';
    return atstart ? marker + t : t + marker;
}

void report(benchmark::State& state, int32_t n) {
    state.SetBytesProcessed(int64_t(state.iterations()) * n);
}

} // namespace

// Lower-case needle, upper-case text: the letter scan looks for both cases.
static void BM_FindNextToTheEnd(benchmark::State& state) {
    const std::string t = mixedtext("ZEBRA", false);
    int32_t n = int32_t(t.size());
    for (auto _ : state) {
        found f = findnext(t.data(), n, "zebra", 5, 0, 0, true);
        if (f.at != n - 5) state.SkipWithError("wrong match");
        benchmark::DoNotOptimize(f);
    }
    report(state, n);
}

static void BM_FindPreviousToTheStart(benchmark::State& state) {
    const std::string t = mixedtext("ZEBRA", true);
    int32_t n = int32_t(t.size());
    for (auto _ : state) {
        found f = findprevious(t.data(), n, "zebra", 5, n, 0, true);
        if (f.at != 0) state.SkipWithError("wrong match");
        benchmark::DoNotOptimize(f);
    }
    report(state, n);
}

// A GBK needle whose first byte begins many characters of the text.
static void BM_FindNextChineseToTheEnd(benchmark::State& state) {
    const std::string t = mixedtext("温度异常", false);
    int32_t n = int32_t(t.size());
    for (auto _ : state) {
        found f = findnext(t.data(), n, "温度异常", 8, 0, 0, true);
        if (f.at != n - 8) state.SkipWithError("wrong match");
        benchmark::DoNotOptimize(f);
    }
    report(state, n);
}

static void BM_CountMatches(benchmark::State& state) {
    // Labelled in ASCII: the console would show GBK as noise.
    static const char* needles[][2] = {{"value", "value"}, {"温度", "GBK wendu"}, {"e", "e"}, {"UART0: RX", "UART0: RX"}};
    const char* needle = needles[state.range(0)][0];
    const std::string t = mixedtext("", false);
    int32_t n = int32_t(t.size()), m = int32_t(std::char_traits<char>::length(needle));
    findcount c;
    for (auto _ : state) {
        c = countmatches(t.data(), n, needle, m, n / 2);
        benchmark::DoNotOptimize(c);
    }
    state.SetLabel(needles[state.range(0)][1]);
    state.counters["total"] = c.total;
    report(state, n);
}

static void BM_CountInChineseOnly(benchmark::State& state) {
    std::string t;
    while (t.size() + 4 <= size_t(textlength)) t += "你好";
    int32_t n = int32_t(t.size());
    findcount c;
    for (auto _ : state) {
        c = countmatches(t.data(), n, "\xc4\xe3", 2, n / 2);   // 你
        benchmark::DoNotOptimize(c);
    }
    state.counters["total"] = c.total;
    report(state, n);
}

static void BM_CountNearMisses(benchmark::State& state) {
    const std::string t(size_t(textlength), 'a');
    const std::string needle = std::string(size_t(state.range(0)) - 1, 'a') + "b";
    int32_t n = int32_t(t.size());
    for (auto _ : state) benchmark::DoNotOptimize(countmatches(t.data(), n, needle.data(), int32_t(needle.size()), 0));
    report(state, n);
}

BENCHMARK(BM_FindNextToTheEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPreviousToTheStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNextChineseToTheEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountMatches)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountInChineseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountNearMisses)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
