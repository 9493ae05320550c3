// A sender and a receiver joined in memory, no faults: the engine's own cost
// per byte of file (blocks built and checked, callbacks, replies), with the
// whole output handed over in one read as a port read would bring it.
#include "transfer/xymodem.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Offers one file and then reports no more, which ends the batch. The flag is never reset, so
// every iteration needs a fresh source.
struct onefile : modemsource {
    const std::vector<uint8_t>* data;
    bool given = false;
    bool next(modemfile& f) override {
        if (given) return false;
        given = true;
        f.name = "bench.bin";
        f.namelength = 9;
        f.size = int64_t(data->size());
        return true;
    }
    // Does no bounds check and always claims the full n, so the caller must keep offset + n within
    // the size given by next.
    int32_t read(int64_t offset, uint8_t* p, int32_t n) override {
        std::memcpy(p, data->data() + offset, size_t(n));
        return n;
    }
};

struct counter : modemsink {
    int64_t bytes = 0;
    bool begin(const modemfile&) override { return true; }
    bool write(const uint8_t*, int32_t n) override {
        bytes += n;
        return true;
    }
    bool end(bool) override { return true; }
};

void transfer(benchmark::State& state, modemprotocol p, bool sums) {
    std::vector<uint8_t> data(size_t(state.range(0)));
    // The i / 256 term shifts the pattern by one every 256 bytes: byte 0 is 0 and byte 256 is 1793
    // mod 256 = 1, so neighbouring blocks differ.
    for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 7 + i / 256);
    for (auto _ : state) {
        onefile src;
        src.data = &data;
        counter sink;
        modemsender s(p, src);
        modemreceiver r(p, sink);
        r.sums = sums;
        r.start(0);
        s.start(0);
        // Simulated time, handed to both engines, so timeouts cost no real waiting.
        int64_t now = 0;
        while (!s.finished()) {
            bool moved = false;
            if (r.outlength()) {
                int32_t n = s.receive(r.outbytes(), r.outlength(), now);
                r.sent(n);
                moved = true;
            }
            if (s.outlength()) {
                int32_t n = r.receive(s.outbytes(), s.outlength(), now);
                s.sent(n);
                moved = true;
            }
            // With nothing to deliver either way, time jumps straight to the earlier of the two
            // wake times, and both sides tick there.
            if (!moved) {
                now = std::min(s.wake(), r.wake());
                s.tick(now);
                r.tick(now);
            }
        }
        // Tests for too few bytes rather than an exact match, since XMODEM carries no file length
        // and padding may reach the sink.
        if (s.end != modemend::done || sink.bytes < int64_t(data.size())) state.SkipWithError("transfer failed");
        benchmark::DoNotOptimize(sink.bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

} // namespace

// 4 << 20 is 4194304 bytes, a multiple of 128 and 1024, so the last block is full.
BENCHMARK_CAPTURE(transfer, xmodem_sum, modemprotocol::xmodem, true)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(transfer, xmodem_crc, modemprotocol::xmodem, false)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(transfer, xmodem1k, modemprotocol::xmodem1k, false)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(transfer, ymodem, modemprotocol::ymodem, false)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
