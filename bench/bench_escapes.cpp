// The escape filter on the receive path: plain text (no ESC, the common
// case, which must cost about one memchr), and a log with every line
// coloured as ESP-IDF prints it, in reads of 4096 bytes (a fast port's
// read) and of 64 (a slow one's). Beside them the floor: memchr alone, and
// memchr with the copy a read costs anyway.
#include "options/escapes.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t feedsize = 1 << 20;

std::string plainlog() {
    static const char* hz[] = {"温度正常", "串口工具接收数据", "发送文件完成", "电压"};
    std::string s;
    for (unsigned i = 0; s.size() < feedsize; i++) {
        s += "[" + std::to_string(100000 + i) + "] ";
        s += i % 2 ? "uart0: rx=115200 tx ok status 0x3F" : hz[i % 4];
        s += "\r\n";
    }
    s.resize(feedsize);
    return s;
}

std::string colourlog() {
    static const char* level[] = {"\x1b[0;32mI", "\x1b[0;32mI", "\x1b[0;33mW", "\x1b[0;31mE"};
    std::string s;
    for (unsigned i = 0; s.size() < feedsize; i++) {
        s += level[i % 4];
        s += " (" + std::to_string(312 + i * 7) + ") cpu_start: Starting scheduler on PRO CPU " +
             std::to_string(i % 2) + ".\x1b[0m\n";
    }
    s.resize(feedsize);
    return s;
}

void filterin(benchmark::State& state, const std::string& feed) {
    const int32_t read = int32_t(state.range(0));
    escapefilter f;
    std::vector<uint8_t> out(size_t(escapetextroom(read)));
    std::vector<colourchange> changes(size_t(escapechangeroom(read)));
    const uint8_t* in = reinterpret_cast<const uint8_t*>(feed.data());
    int64_t shown = 0, changed = 0;
    for (auto _ : state) {
        for (size_t at = 0; at + size_t(read) <= feed.size(); at += size_t(read)) {
            escapeshown s = f.filter(in + at, read, 0, out.data(), changes.data());
            benchmark::DoNotOptimize(s.text);
            shown += s.length;
            changed += s.changes;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(feed.size() / size_t(read) * size_t(read)));
    state.counters["shown"] = benchmark::Counter(double(shown) / double(state.iterations()));
    state.counters["changes"] = benchmark::Counter(double(changed) / double(state.iterations()));
}

} // namespace

static void BM_PlainText(benchmark::State& state) { filterin(state, plainlog()); }
static void BM_ColourLog(benchmark::State& state) { filterin(state, colourlog()); }

// The floor: what a read costs before the filter looks at it.
static void BM_MemchrOnly(benchmark::State& state) {
    const std::string feed = plainlog();
    const size_t read = size_t(state.range(0));
    for (auto _ : state) {
        for (size_t at = 0; at + read <= feed.size(); at += read)
            benchmark::DoNotOptimize(std::memchr(feed.data() + at, 0x1B, read));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(feed.size() / read * read));
}

static void BM_MemchrAndCopy(benchmark::State& state) {
    const std::string feed = plainlog();
    const size_t read = size_t(state.range(0));
    std::vector<char> out(read);
    for (auto _ : state) {
        for (size_t at = 0; at + read <= feed.size(); at += read) {
            benchmark::DoNotOptimize(std::memchr(feed.data() + at, 0x1B, read));
            std::memcpy(out.data(), feed.data() + at, read);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(feed.size() / read * read));
}

BENCHMARK(BM_PlainText)->Arg(4096)->Arg(64);
BENCHMARK(BM_ColourLog)->Arg(4096)->Arg(64);
BENCHMARK(BM_MemchrOnly)->Arg(4096)->Arg(64);
BENCHMARK(BM_MemchrAndCopy)->Arg(4096)->Arg(64);
BENCHMARK_MAIN();
