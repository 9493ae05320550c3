// Time to draw a screen-full of mixed ASCII and Chinese text with the built-in
// font: 16 rows of 65 columns in 12 x 24 cells, as the editor shows them.
#include "draw/font.h"
#include "draw/surface.h"
#include "draw/region.h"
#include <benchmark/benchmark.h>
#include <string>

static void fullscreen(benchmark::State& state, const std::string& row) {
    surface s;
    s.resize(850, 578);
    if (fontcount == 0) {
        state.SkipWithError("no built-in font");
        return;
    }
    region v{0, 90, 849, 577, &s};
    for (auto _ : state) {
        s.color = 0xFFFFFFFF;
        v.fillview();
        s.color = 0xFF000000;
        for (int r = 0; r < 16; r++) v.drawstring(0, r * 30, row.c_str(), 24, 24);
        benchmark::DoNotOptimize(s.pixels[1000]);
    }
    state.counters["glyphs/screen"] = double(16 * row.size());
}

static void BM_ScreenAscii(benchmark::State& state) {
    std::string row;
    for (int i = 0; i < 64; i++) row += char('!' + (i * 7) % 90);
    fullscreen(state, row);
}

static void BM_ScreenMixed(benchmark::State& state) {
    // 32 columns of ASCII and 16 Chinese characters (32 columns).
    std::string row = "uart0: rx=115200 tx ok [0x3F] ";
    const char* hz = "串口工具接收发送文件中文输入法测试";
    row += std::string(hz, 32);
    fullscreen(state, row);
}

BENCHMARK(BM_ScreenAscii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenMixed)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
