// Received text through a real pseudo-terminal into the editor, without a
// display: the serial thread reads and splits, the editor inserts, and a
// stand-in for the paint handler flushes the waiting draws 60 times a second,
// as the window does before each presentation. Reports MB/s from the first
// byte written to the last byte handed to the editor, and the CPU seconds the
// program spent (everything but the writing peer).
//
// The same runs with the real window under Xvfb: bench/throughput/run.sh.
#include "base/uilock.h"
#include "editor/editor.h"
#include "nodesktop.h"
#include "serial/connection.h"
#include "views/events.h"
#include "throughput/lines.h"
#include <benchmark/benchmark.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pty.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<uint64_t> handedon{0};

// Counts what the serial thread has read and fully processed; all of it is
// in the editor when the count reaches what was written (the text carries no
// F7, so nothing waits behind a possible frame).
void countingreceive(connection* s, uint32_t n) {
    processreceived(s, n);
    handedon += n;
}

double cpuseconds(clockid_t c) {
    timespec t;
    clock_gettime(c, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

int master = -1;

bool setup() {
    if (master >= 0) return true;
    context& ctx = startnodesktop();
    char dir[] = "/tmp/lumi-bench-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return false;
    int slave;
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) < 0) return false;
    close(slave);
    FILE* f = std::fopen("lumi.txt", "wb");
    std::fprintf(f, "%s 115200\n", name);
    std::fclose(f);
    ctx.win.dispatch(buttonconnect, 0, 0, 0, 0, 0);
    connection* s = &ctx.line;
    if (!s->active.load()) return false;
    std::lock_guard<std::mutex> rl(s->readlock);
    s->onreceive = countingreceive;
    return true;
}

void throughput(benchmark::State& state, bool mixed) {
    if (!setup()) {
        state.SkipWithError("no pty or the port did not open");
        return;
    }
    const std::string data = throughputtext(mixed, size_t(state.range(0)));
    for (auto _ : state) {
        handedon = 0;
        std::atomic<bool> done{false};
        std::thread painter([&] {
            while (!done) {
                {
                    uiguard g(uilock());
                    startnodesktop().win.flushpending();
                }
                usleep(16667);
            }
        });
        double writercpu = 0;
        double cpu0 = cpuseconds(CLOCK_PROCESS_CPUTIME_ID);
        timespec t0, t1;
        clock_gettime(CLOCK_MONOTONIC, &t0);
        std::thread writer([&] {
            size_t off = 0;
            while (off < data.size()) {
                ssize_t w = write(master, data.data() + off, data.size() - off);
                if (w > 0) off += size_t(w);
                else if (w < 0 && errno != EINTR) break;
            }
            writercpu = cpuseconds(CLOCK_THREAD_CPUTIME_ID);
        });
        while (handedon.load() < data.size()) usleep(200);
        clock_gettime(CLOCK_MONOTONIC, &t1);
        writer.join();
        done = true;
        painter.join();
        double secs = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) * 1e-9;
        double cpu = cpuseconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0 - writercpu;
        state.SetIterationTime(secs);
        state.counters["MB/s"] = double(data.size()) / secs / 1e6;
        state.counters["cpu_s"] = cpu;
        state.counters["cpu_s/MB"] = cpu / (double(data.size()) / 1e6);
        uiguard g(uilock());
        editor* e = startnodesktop().win.edit;
        // Whatever the editor still holds must be the end of what was sent.
        size_t keep = size_t(e->length) < data.size() ? size_t(e->length) : data.size();
        if (keep == 0 || std::memcmp(e->text + e->length - keep, data.data() + data.size() - keep, keep) != 0)
            state.SkipWithError("the editor does not end with the text that was sent");
    }
    state.SetBytesProcessed(int64_t(data.size()) * state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(throughput, ascii, false)->Arg(2000000)->Arg(20000000)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(throughput, mixed, true)->Arg(2000000)->Arg(20000000)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
