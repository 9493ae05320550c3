// A whole received stream through the receive processing of the headless
// program: reads of 4096 bytes stored in the serial object's receive buffer
// as the serial thread stores them, the splitting and the editor's insertion
// after every batch, and a presentation (the deferred editor draw and the
// status panes) every 256 KB, as the window's frames take them at speed.
//
// One iteration per case, so that it also runs under
//   valgrind --tool=callgrind build/bench_stream --benchmark_filter=Stream/1/20
// and the instructions per MB of a 2 MB and a 20 MB stream can be compared:
// a received piece must cost the same however much came before it.
#include "editor/editor.h"
#include "nodesktop.h"
#include "serial/connection.h"
#include "throughput/lines.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>

namespace {
constexpr size_t readsize = 4096;         // one read of the tty
constexpr size_t batchsize = 4096;        // bytes before the processing runs (one read when it keeps up)
constexpr size_t framebytes = 256 * 1024; // bytes between two presentations

connection* serial() {
    static connection* s = nullptr;
    if (s) return s;
    // Each case starts from a cleared text: the question is answered yes.
    s = &startnodesktop(true).line;
    std::strcpy(s->portname, "bench");
    std::strcpy(s->portlabel, "bench");
    s->onreceive = processreceived;
    return s;
}

// What a read does to the buffer: appended at rxfill, then compacted by the
// buffer's thresholds.
void store(connection* s, const char* p, size_t n) {
    std::memcpy(s->rxbuf + s->rxfill, p, n);
    rxstored(s, int32_t(n));
}
} // namespace

// Arguments: 0 ASCII lines, 1 mixed ASCII and GBK lines, 2 ASCII lines each
// coloured (through the escape filter), 3 ASCII lines with the colours off
// (raw: no receive option at all, the path as it was before them); size in
// MB.
static void BM_Stream(benchmark::State& state) {
    connection* s = serial();
    startnodesktop(true).options.set(optionkind::raw, state.range(0) == 3);
    size_t bytes = size_t(state.range(1)) * 1000000;
    std::string text = state.range(0) == 2 ? throughputcolourtext(bytes) : throughputtext(state.range(0) == 1, bytes);
    for (auto _ : state) {
        startnodesktop(true).win.edit->cleartext();
        startnodesktop(true).win.flushpending();
        s->rxfill = s->rxused = 0;
        size_t sincebatch = 0, sinceframe = 0;
        for (size_t at = 0; at < text.size(); at += readsize) {
            size_t n = std::min(readsize, text.size() - at);
            store(s, text.data() + at, n);
            sincebatch += n;
            sinceframe += n;
            if (sincebatch >= batchsize || at + n == text.size()) {
                processreceived(s, uint32_t(sincebatch));
                sincebatch = 0;
            }
            if (sinceframe >= framebytes) {
                startnodesktop(true).win.flushpending();
                sinceframe = 0;
            }
        }
        startnodesktop(true).win.flushpending();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    startnodesktop(true).options.set(optionkind::raw, false);
}
BENCHMARK(BM_Stream)->ArgsProduct({{0, 1, 2, 3}, {2, 20}})->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
