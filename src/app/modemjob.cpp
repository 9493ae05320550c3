#include "app/modemjob.h"
#include "app/context.h"
#include "base/oserror.h"
#include "base/platform.h"
#include "base/textconv.h"
#include "base/uilock.h"
#include "transfer/modemfiles.h"
#include "transfer/modemrun.h"
#include "transfer/frame.h"
#include "transfer/sender.h"
#include <cstdarg>
#include <cstdio>
#include <system_error>

namespace {

bool sending(modemcommand c) { return c == modemcommand::xsend || c == modemcommand::ysend; }

// "XMODEM发送" and the like: what the status bar calls the transfer.
std::string title(modemcommand c) {
    std::string t = c == modemcommand::xsend || c == modemcommand::xreceive ? "XMODEM" : "YMODEM";
    return t + (sending(c) ? "发送" : "接收");
}

std::string format(const char* f, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(text, sizeof text, f, ap);
    va_end(ap);
    return text;
}

// The connection as the transfer's line: the reads it hands over, its
// write lock for the blocks.
struct linewire : modemwire {
    connection& line;
    explicit linewire(connection& line) : line(line) {}
    int32_t read(uint8_t* p, int32_t cap, int32_t waitms) override {
        int32_t n = line.handoff.take(p, cap, waitms);
        if (n < 0) errno = 0;   // closed or gone: the status says the line went
        return n;
    }
    bool write(const uint8_t* p, int32_t n) override { return line.writewhole(p, size_t(n)); }
    void drain(int32_t waitms) override { line.drain(waitms); }
};

// The status bar's view of a transfer: its line while it runs, its result.
struct statuswatch : modemwatch {
    context& ctx;
    modemcommand c;
    const modemdisksource* source = nullptr;
    const modemdisksink* sink = nullptr;
    modemmeter meter;
    std::string lastname;   // of the last file (GBK)
    std::atomic<bool>& done;   // the job's finishing: the transfer is over, the line only answered

    statuswatch(context& ctx, modemcommand c, std::atomic<bool>& done) : ctx(ctx), c(c), done(done) {}

    std::string name() const {
        if (source) return utf8togbk(source->name);
        return sink ? utf8togbk(sink->current) : std::string();
    }

    void progress(const modemprogress& p, int64_t elapsedms) override {
        meter.see(p, elapsedms);
        std::string text = title(c) + name() + "：";
        if (meter.bytes == 0 && p.done == 0) {
            text += sending(c) ? "等待对方接收…" : "等待对方发送…";
        } else {
            if (p.total > 0) text += format("%d%% %lld/%lld字节", int(p.done * 100 / p.total), (long long)p.done,
                                            (long long)p.total);
            else text += format("%lld字节", (long long)p.done);
            if (meter.rate > 0) text += format(" %.1fKB/s", double(meter.rate) / 1024);
        }
        ctx.status.later(text.c_str(), 1);
    }

    void ended(modemend end, const modemprogress& p) override {
        if (end != modemend::done) return;
        done = true;
        // Shown at once; a receiver still answers the line for a moment.
        std::string text;
        if (sending(c)) {
            text = format("%s文件%s完毕：%lld字节", title(c).c_str(), name().c_str(), (long long)meter.bytes);
        } else if (sink->files == 0) {
            text = title(c) + "结束：对方没有发送文件";
        } else if (sink->files == 1) {
            text = format("%s文件%s成功：%lld字节", title(c).c_str(), lastname.c_str(), (long long)meter.bytes);
        } else {
            text = format("%s%d个文件成功（最后一个%s），共%lld字节", title(c).c_str(), int(sink->files),
                          lastname.c_str(), (long long)meter.bytes);
        }
        if (sink && sink->shortened > 0) text += format("，其中%d个文件比对方声明的短", int(sink->shortened));
        (void)p;
        ctx.status.show(text.c_str(), 1);
    }
};

// Why a transfer failed, for "…失败：<cause>".
std::string cause(const modemoutcome& o, const modemdisksource* source, const modemdisksink* sink) {
    if (o.linelost) return o.lineerror ? oserrortext(o.lineerror) : "串口已断开";
    switch (o.end) {
    case modemend::peercancelled: return "对方取消";
    case modemend::cancelled: return "已停止";
    case modemend::timeout: return "超时";
    case modemend::errors: return "校验错误过多";
    case modemend::refused:
        if (sink) return std::string("无法创建文件：") + oserrortext(sink->failure);
        return "没有文件";
    case modemend::writefailed:
        if (sink && sink->namefailed) return "没有可用的文件名";
        return std::string("写文件出错：") + oserrortext(sink ? sink->failure : 0);
    case modemend::readfailed: return std::string("读文件出错：") + oserrortext(source ? source->failure : 0);
    default: return "";
    }
}

} // namespace

modemjob::~modemjob() {
    stop();
    if (thread.joinable()) thread.join();
}

void modemjob::stop() { stopping = true; }

bool modemjob::wait(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (busy.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !busy.load();
}

void modemjob::command(modemcommand c) {
    uiguard guard(uilock());
    platform* d = ctx.desktop;
    if (!d) return;
    std::string path;
    switch (c) {
    case modemcommand::xsend:
    case modemcommand::ysend:
        if (!d->openfiledialog("所有文件(*.*)|*.*||", "", path)) return;
        start(c, {path});
        return;
    case modemcommand::xreceive: {
        if (!d->savefiledialog("所有文件(*.*)|*.*||", "", path)) return;
        // XMODEM sends no size: its last block is padded up with SUB.
        bool dropsub = d->askyesno("XMODEM不传送文件大小，最后一块以0x1A补齐。去掉文件末尾的0x1A吗？");
        start(c, {path}, dropsub);
        return;
    }
    case modemcommand::yreceive: start(c, {}); return;
    }
}

bool modemjob::start(modemcommand c, const std::vector<std::string>& paths, bool dropsub) {
    uiguard guard(uilock());
    auto say = [this](const std::string& text) { ctx.status.show(text.c_str(), 1); };
    if (busy.load()) {
        if (!finishing.load()) {
            say("正在传输文件，请等待");
            return false;
        }
        // The last transfer is over and only answers the line a moment
        // longer, in case its last ACK was lost: it gives way.
        stop();
        uiunlocked unlocked;
        if (thread.joinable()) thread.join();
    }
    if (ctx.transfer.sendbusy.load()) {
        say("正在发送文件" + utf8togbk(ctx.transfer.sendpath) + "，请等待");
        return false;
    }
    if (!ctx.line.active.load()) {
        say(title(c) + "文件失败：串口未连接");
        return false;
    }
    if (sending(c)) {
        if (paths.empty()) return false;
        // A path the system cannot take, or no regular file: refused
        // before anything goes out (the record's link says why).
        for (const std::string& p : paths)
            if (!sendable(ctx.transfer, p.c_str())) return false;
    } else if (c == modemcommand::xreceive && paths.size() != 1) {
        return false;
    }
    if (thread.joinable()) thread.join();   // the last one has ended (busy was clear)
    busy = true;
    stopping = false;
    finishing = false;
    // From here on every read goes to the transfer, none to the editor, and
    // typed lines wait.
    ctx.line.divert(true);
    try {
        thread = std::thread(&modemjob::run, this, c, paths, dropsub);
    } catch (const std::system_error&) {
        ctx.line.divert(false);
        busy = false;
        say(title(c) + "文件失败：无法启动");
        return false;
    }
    return true;
}

void modemjob::run(modemcommand c, std::vector<std::string> paths, bool dropsub) {
    linewire wire(ctx.line);
    statuswatch watch(ctx, c, finishing);
    modemprotocol protocol = c == modemcommand::xsend || c == modemcommand::xreceive ? modemprotocol::xmodem
                                                                                     : modemprotocol::ymodem;
    modemoutcome o;
    std::string failed;
    if (sending(c)) {
        modemdisksource source(paths);
        watch.source = &source;
        ctx.status.show((title(c) + "文件" + utf8togbk(lastcomponent(paths.front().c_str())) + "：等待对方接收…").c_str(), 1);
        modemsender e(protocol, source);
        o = runmodem(e, wire, stopping, watch);
        if (o.end != modemend::done)
            failed = o.end == modemend::unacknowledged && !o.linelost
                         ? title(c) + "文件" + watch.name() + "：对方未确认结束（数据均已确认）"
                         : title(c) + "文件" + watch.name() + "失败：" + cause(o, &source, nullptr);
    } else {
        std::string folder, name;
        if (c == modemcommand::xreceive) {
            const std::string& p = paths.front();
            size_t cut = p.find_last_of("/\\");
            folder = cut == std::string::npos ? "" : cut == 0 ? "/" : p.substr(0, cut);
            name = cut == std::string::npos ? p : p.substr(cut + 1);
        } else if (!paths.empty()) {
            folder = paths.front();
        }
        modemdisksink sink(folder, name);
        watch.sink = &sink;
        sink.saved = [&](const std::string& saved, int64_t bytes, bool) {
            watch.lastname = utf8togbk(saved);
            // The batch goes on: each file is said as it arrives.
            if (protocol == modemprotocol::ymodem)
                ctx.status.show(format("YMODEM已接收文件%s：%lld字节", watch.lastname.c_str(), (long long)bytes).c_str(), 1);
        };
        ctx.status.show((title(c) + "文件：等待对方发送…").c_str(), 1);
        modemreceiver e(protocol, sink);
        e.dropsub = dropsub;
        o = runmodem(e, wire, stopping, watch);
        if (o.end != modemend::done) failed = title(c) + "文件" + watch.name() + "失败：" + cause(o, nullptr, &sink);
    }
    if (!failed.empty()) ctx.status.show(failed.c_str(), 1);
    ctx.line.divert(false);
    busy = false;
}
