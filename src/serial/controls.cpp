// The control lines and a break on the open port: DTR and RTS set from the
// menu and at every open, the reset of a target board and a break, which
// wait tens to hundreds of milliseconds and so run on a thread of their own
// (the control thread), never holding the ui lock across a wait.
#include "base/oserror.h"
#include "base/uilock.h"
#include "serial/connection.h"
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

namespace {

struct systemcalls : portcontrol {
    int setmodem(int fd, modemline line, bool on) override {
        return serialsetmodem(fd, line, on) < 0 ? serialerrno() : 0;
    }
    int getmodem(int fd, modemlines* m) override { return serialgetmodem(fd, m) < 0 ? serialerrno() : 0; }
    int sendbreak(int fd, int ms) override { return serialbreak(fd, ms) < 0 ? serialerrno() : 0; }
    void wait(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

const char* linename(modemline line) { return line == modemline::dtr ? "DTR" : "RTS"; }

bool usesdtr(resetkind k) { return k != resetkind::none && k != resetkind::rts; }
bool usesrts(resetkind k) { return k != resetkind::none && k != resetkind::dtr; }

// What a reset does, for the status bar.
std::string resettext(const resetchoice& r) {
    char text[96];
    switch (r.kind) {
    case resetkind::none:
    case resetkind::dtr: std::snprintf(text, sizeof text, "DTR有效%d毫秒", int(r.ms)); break;
    case resetkind::rts: std::snprintf(text, sizeof text, "RTS有效%d毫秒", int(r.ms)); break;
    case resetkind::dtrrts: std::snprintf(text, sizeof text, "DTR和RTS有效%d毫秒", int(r.ms)); break;
    case resetkind::esp32: std::snprintf(text, sizeof text, "ESP32复位，EN拉低%d毫秒", int(r.ms)); break;
    case resetkind::esp32boot:
        std::snprintf(text, sizeof text, "ESP32进入下载模式，EN拉低%d毫秒", int(r.ms));
        break;
    }
    return text;
}

} // namespace

portcontrol& systemcontrol() {
    static systemcalls calls;
    return calls;
}

void connection::showcontrolfailure(const char* what, int err) {
    if (err == ENOTSUP) {
        status->show("该串口不支持DTR/RTS", 0);
        return;
    }
    std::string text = std::string(what) + "失败：" + oserrortext(err);
    status->show(text.c_str(), 0);
}

int connection::level(modemline line) {
    uiguard guard(uilock());
    if (!active.load() || fd < 0) return -1;
    modemlines m;
    if (control->getmodem(fd, &m) != 0) return -1;
    return (line == modemline::dtr ? m.dtr : m.rts) ? 1 : 0;
}

int connection::applylevels(int portfd, const lineoptions& o) {
    int failure = 0;
    for (modemline line : {modemline::dtr, modemline::rts}) {
        linelevel l = line == modemline::dtr ? o.dtr : o.rts;
        // With rtscts the driver drives RTS.
        if (l == linelevel::keep || (line == modemline::rts && o.line.flow == flowkind::rtscts)) continue;
        int err = control->setmodem(portfd, line, l == linelevel::on);
        if (err && !failure) failure = err;
    }
    return failure;
}

void connection::setlevel(modemline line, bool on) {
    uiguard guard(uilock());
    char text[96];
    if (!active.load() || fd < 0) {
        std::snprintf(text, sizeof text, "未连接串口，不能设置%s", linename(line));
        status->show(text, 0);
        return;
    }
    if (controlbusy.load()) {
        status->show("正在复位目标板或发送BREAK，请稍候", 0);
        return;
    }
    if (line == modemline::rts && settings.flow == flowkind::rtscts) {
        status->show("rtscts 流控时 RTS 由驱动控制，不能设置", 0);
        return;
    }
    std::snprintf(text, sizeof text, "设置%s", linename(line));
    if (int err = control->setmodem(fd, line, on)) {
        showcontrolfailure(text, err);
        return;
    }
    std::snprintf(text, sizeof text, "%s已设为%s", linename(line), on ? "有效(on)" : "无效(off)");
    status->show(text, 0);
}

bool connection::startcontrol(const char* what, void (connection::*body)(uint32_t, int), int arg) {
    char text[96];
    if (!active.load() || fd < 0) {
        std::snprintf(text, sizeof text, "未连接串口，不能%s", what);
        status->show(text, 0);
        return false;
    }
    if (controlbusy.load()) {
        status->show("正在复位目标板或发送BREAK，请稍候", 0);
        return false;
    }
    // Busy clear: the last action's thread has done everything but return.
    if (controlthread.joinable()) controlthread.join();
    controlbusy = true;
    try {
        controlthread = std::thread(body, this, generation.load(), arg);
    } catch (const std::system_error&) {
        controlbusy = false;
        std::snprintf(text, sizeof text, "%s失败：无法启动线程", what);
        status->show(text, 0);
        return false;
    }
    return true;
}

void connection::startreset() {
    uiguard guard(uilock());
    resetchoice r = current.reset;
    if (r.kind == resetkind::none) r = {resetkind::dtr, resetdefaultms};
    if (usesrts(r.kind) && settings.flow == flowkind::rtscts) {
        status->show("rtscts 流控时 RTS 由驱动控制，复位不能用 RTS", 0);
        return;
    }
    // Read by the control thread, which starts after this.
    resetting = r;
    startcontrol("复位目标板", &connection::runreset, 0);
}

void connection::startbreak(int ms) {
    uiguard guard(uilock());
    startcontrol("发送BREAK", &connection::runbreak, ms);
}

// The port of generation gen is still the open one; controllock held.
bool connection::stillopen(uint32_t gen) { return active.load() && generation.load() == gen && fd >= 0; }

void connection::runreset(uint32_t gen, int) {
    const resetchoice r = resetting;
    resetstep steps[resetstepsmax];
    int n = resetsteps(r, steps);
    std::string done;
    int err = 0;
    bool lost = false;
    modemlines before;
    bool known = false;
    {
        std::lock_guard<std::mutex> cl(controllock);
        if (!stillopen(gen)) lost = true;
        else known = control->getmodem(fd, &before) == 0;
    }
    for (int i = 0; i < n && !lost && !err; i++) {
        {
            std::lock_guard<std::mutex> cl(controllock);
            if (!stillopen(gen)) {
                lost = true;
                break;
            }
            if (steps[i].dtr != linelevel::keep) err = control->setmodem(fd, modemline::dtr, steps[i].dtr == linelevel::on);
            if (!err && steps[i].rts != linelevel::keep)
                err = control->setmodem(fd, modemline::rts, steps[i].rts == linelevel::on);
        }
        if (!err && steps[i].waitms > 0) control->wait(steps[i].waitms);
    }
    // The lines go back to the levels they had (a board's USB serial may
    // listen only while DTR is on); what could not be read stays released.
    if (!lost && !err && known) {
        std::lock_guard<std::mutex> cl(controllock);
        if (stillopen(gen)) {
            if (usesdtr(r.kind)) control->setmodem(fd, modemline::dtr, before.dtr);
            if (usesrts(r.kind)) control->setmodem(fd, modemline::rts, before.rts);
        }
    }
    {
        uiguard guard(uilock());
        if (lost) status->show("复位目标板中断：串口已断开", 0);
        else if (err) showcontrolfailure("复位目标板", err);
        else status->show(("已复位目标板：" + resettext(r)).c_str(), 0);
    }
    controlbusy = false;
}

void connection::runbreak(uint32_t gen, int ms) {
    int err = 0;
    bool lost = false;
    {
        // No byte goes out while the line is held in break.
        std::lock_guard<std::mutex> wl(writelock);
        std::lock_guard<std::mutex> cl(controllock);
        if (!stillopen(gen)) lost = true;
        else err = control->sendbreak(fd, ms);
    }
    {
        uiguard guard(uilock());
        char text[96];
        if (lost) {
            status->show("发送BREAK中断：串口已断开", 0);
        } else if (err == ENOTSUP) {
            status->show("该串口不支持BREAK", 0);
        } else if (err) {
            showcontrolfailure("发送BREAK", err);
        } else {
            std::snprintf(text, sizeof text, "已发送BREAK（%d毫秒）", ms);
            status->show(text, 0);
        }
    }
    controlbusy = false;
}
