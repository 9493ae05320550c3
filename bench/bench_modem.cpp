// YMODEM-1K over pseudo-terminals with no rate limit: lumi-peer to lumi-peer,
// lumi (the whole window without a display, the menu's transfer) to
// lumi-peer, and lumi-peer to lumi. Two pty pairs are joined master to master
// by a thread of this program, a cable with no speed of its own; each side
// opens one slave. The rate is the file's bytes over the time its data
// blocks took on the cable, from the first data block to the last (the
// protocol's fixed waits around them, the first ask, the EOT's confirmation,
// the end of the batch, are left out and given apart as the whole time).
// Every received file is compared with the one sent.
//
// lumi-peer comes from beside this program (the build directory).
#include "base/uilock.h"
#include "nodesktop.h"
#include "serial/connection.h"
#include <benchmark/benchmark.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Two raw pty pairs whose masters a thread joins. way 0 carries what the
// program on slave 0 writes, way 1 the other. For each way: the bytes, and
// when they first passed first and last passed last (from arm()).
struct cable {
    int master[2] = {-1, -1};
    std::string path[2];
    int stopper[2] = {-1, -1};
    std::thread pump;
    std::atomic<int64_t> bytes[2] = {0, 0};
    std::atomic<int64_t> first[2] = {0, 0}, last[2] = {0, 0};   // marks, in bytes of the way
    std::atomic<double> firstat[2] = {0, 0}, lastat[2] = {0, 0};

    bool open() {
        for (int i = 0; i < 2; i++) {
            int slave;
            char name[128];
            if (openpty(&master[i], &slave, name, nullptr, nullptr) < 0) return false;
            termios t;
            tcgetattr(slave, &t);
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
            // The slave stays open here, so that a program closing it does
            // not hang the line up for the next one.
            path[i] = name;
            fcntl(master[i], F_SETFL, fcntl(master[i], F_GETFL) | O_NONBLOCK);
        }
        if (pipe(stopper) != 0) return false;
        pump = std::thread([this] { run(); });
        return true;
    }
    ~cable() {
        if (pump.joinable()) {
            char c = 0;
            (void)!write(stopper[1], &c, 1);
            pump.join();
        }
    }
    // From now on way w marks when its bytes pass from and to (counted
    // from now).
    void arm(int w, int64_t from, int64_t to) {
        int64_t b = bytes[w];
        firstat[w] = 0;
        lastat[w] = 0;
        first[w] = b + from;
        last[w] = b + to;
    }
    void run() {
        static char buf[65536];
        for (;;) {
            pollfd p[3] = {{master[0], POLLIN, 0}, {master[1], POLLIN, 0}, {stopper[0], POLLIN, 0}};
            if (poll(p, 3, -1) < 0 && errno != EINTR) return;
            if (p[2].revents) return;
            for (int i = 0; i < 2; i++) {
                if (!(p[i].revents & POLLIN)) continue;
                ssize_t n = read(master[i], buf, sizeof buf);
                if (n <= 0) continue;
                int64_t b = bytes[i] += n;
                double t = now();
                if (firstat[i] == 0 && b >= first[i]) firstat[i] = t;
                if (lastat[i] == 0 && b >= last[i]) lastat[i] = t;
                for (ssize_t at = 0; at < n;) {
                    ssize_t w = write(master[1 - i], buf + at, size_t(n - at));
                    if (w > 0) at += w;
                    else if (w < 0 && errno == EAGAIN) {
                        pollfd q = {master[1 - i], POLLOUT, 0};
                        poll(&q, 1, 100);
                    } else if (w < 0 && errno != EINTR) {
                        break;
                    }
                }
            }
        }
    }
};

std::string here() {
    char exe[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string s(exe, n > 0 ? size_t(n) : 0);
    return s.substr(0, s.rfind('/'));
}

pid_t spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "peer.err", O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

int waitexit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string contentof(const std::string& path) {
    std::string s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

// The scratch directory, the file sent and the cable, made once.
struct bench {
    std::string dir;
    std::string data;
    cable line;
    bool ready = false;

    bool setup(size_t size) {
        if (!ready) {
            char d[] = "/tmp/lumi-bench-modem-XXXXXX";
            if (!mkdtemp(d) || chdir(d) != 0) return false;
            dir = d;
            mkdir("in", 0755);
            if (!line.open()) return false;
            ready = true;
        }
        if (data.size() != size) {
            data.resize(size);
            uint32_t x = 12345;
            for (char& c : data) {
                x = x * 1103515245u + 12345u;
                c = char(x >> 24);
            }
            FILE* f = std::fopen("out.bin", "wb");
            if (!f) return false;
            std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
        std::remove("in/out.bin");
        std::remove("out(1).bin");
        return true;
    }
    // The data blocks of a YMODEM-1K send of the file on way w: after block
    // 0 (133 bytes), 1029 bytes per 1K block, up to the last byte of the
    // last full one.
    void arm(int w) {
        int64_t blocks = int64_t(data.size()) / 1024;
        line.arm(w, 133 + 1, 133 + blocks * 1029);
    }
    double rate(int w) const {
        double secs = line.lastat[w] - line.firstat[w];
        return secs > 0 ? double(data.size() / 1024 * 1024) / secs : 0;
    }
};

bench b;

// lumi's context, connected to slave 0 of the cable.
context* lumi() {
    static context* ctx = nullptr;
    if (ctx) return ctx;
    context& c = startnodesktop();
    FILE* f = std::fopen("lumi.txt", "wb");
    std::fprintf(f, "%s 115200\n", b.line.path[0].c_str());
    std::fclose(f);
    uiguard g(uilock());
    if (!c.line.connect()) return nullptr;
    ctx = &c;
    return ctx;
}

void report(benchmark::State& state, int way, double whole) {
    state.SetIterationTime(b.line.lastat[way] - b.line.firstat[way]);
    state.counters["MB/s"] = b.rate(way) / 1e6;
    state.counters["whole_s"] = whole;
}

void peertopeer(benchmark::State& state) {
    if (!b.setup(size_t(state.range(0)))) return state.SkipWithError("no pty or no scratch directory");
    std::string peer = here() + "/lumi-peer";
    for (auto _ : state) {
        b.arm(0);
        double t0 = now();
        pid_t r = spawn({peer, "yrecv", b.line.path[1], "in"});
        pid_t s = spawn({peer, "ysend", b.line.path[0], "out.bin"});
        int sent = waitexit(s), received = waitexit(r);
        double whole = now() - t0;
        if (sent != 0 || received != 0) return state.SkipWithError("a lumi-peer failed (peer.err)");
        if (contentof("in/out.bin") != b.data) return state.SkipWithError("the file arrived different");
        std::remove("in/out.bin");
        report(state, 0, whole);
    }
}

void lumitopeer(benchmark::State& state) {
    if (!b.setup(size_t(state.range(0)))) return state.SkipWithError("no pty or no scratch directory");
    context* ctx = lumi();
    if (!ctx) return state.SkipWithError("lumi did not open its end");
    std::string peer = here() + "/lumi-peer";
    for (auto _ : state) {
        b.arm(0);
        double t0 = now();
        pid_t r = spawn({peer, "yrecv", b.line.path[1], "in"});
        {
            uiguard g(uilock());
            ctx->modem.start(modemcommand::ysend, {b.dir + "/out.bin"});
        }
        int received = waitexit(r);
        ctx->modem.wait(120000);
        double whole = now() - t0;
        if (received != 0) return state.SkipWithError("lumi-peer failed (peer.err)");
        if (contentof("in/out.bin") != b.data) return state.SkipWithError("the file arrived different");
        std::remove("in/out.bin");
        report(state, 0, whole);
    }
}

void peertolumi(benchmark::State& state) {
    if (!b.setup(size_t(state.range(0)))) return state.SkipWithError("no pty or no scratch directory");
    context* ctx = lumi();
    if (!ctx) return state.SkipWithError("lumi did not open its end");
    std::string peer = here() + "/lumi-peer";
    mkdir("src", 0755);
    std::rename("out.bin", "src/out.bin");
    for (auto _ : state) {
        b.arm(1);
        double t0 = now();
        {
            uiguard g(uilock());
            ctx->modem.start(modemcommand::yreceive, {});
        }
        pid_t s = spawn({peer, "ysend", b.line.path[1], "src/out.bin"});
        int sent = waitexit(s);
        ctx->modem.wait(120000);
        double whole = now() - t0;
        if (sent != 0) return state.SkipWithError("lumi-peer failed (peer.err)");
        if (contentof("out.bin") != b.data) return state.SkipWithError("the file arrived different");
        std::remove("out.bin");
        report(state, 1, whole);
    }
    std::rename("src/out.bin", "out.bin");
}

} // namespace

BENCHMARK(peertopeer)->Arg(20 << 20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(lumitopeer)->Arg(20 << 20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(peertolumi)->Arg(20 << 20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
