#include "app/linecommands.h"
#include "app/context.h"
#include "base/oserror.h"
#include "base/plainfile.h"
#include "base/platform.h"
#include "base/portlist.h"
#include "base/uilock.h"
#include "serial/config.h"
#include <cerrno>
#include <cstring>
#include <vector>

namespace {
// Every setting the chooser shows.
constexpr uint32_t chooserbits = givendatabits | givenparity | givenstopbits | givenflow | givendtr | givenrts;

// Those the choice names: the frame and the flow always, a level only when
// it is not left as the driver has it.
uint32_t chosenbits(const lineoptions& o) {
    uint32_t g = givendatabits | givenparity | givenstopbits | givenflow;
    if (o.dtr != linelevel::keep) g |= givendtr;
    if (o.rts != linelevel::keep) g |= givenrts;
    return g;
}
} // namespace

bool linecommands::level(modemline line) { return ctx.line.level(line) == 1; }

void linecommands::toggle(modemline line) {
    uiguard guard(uilock());
    int now = ctx.line.level(line);
    // A line that cannot be read is set on: the first click of a check item
    // puts its mark.
    ctx.line.setlevel(line, now != 1);
}

void linecommands::reset() { ctx.line.startreset(); }

void linecommands::sendbreak() { ctx.line.startbreak(breakms); }

portchoice linecommands::currentchoice() {
    portchoice c;
    connection& line = ctx.line;
    if (line.commandname[0]) {
        c.port = line.commandname;
        c.baud = line.commandbaud;
        c.line = line.commandflags;
        return c;
    }
    char name[configmax + 1];
    int32_t baud = 0;
    if (readconfig(configfile, name, sizeof name, &baud)) {
        c.port = name;
        c.baud = baud > 0 ? baud : commanddefaultbaud;
    }
    std::string problem;
    readlineconfig(configfile, &c.line, &problem);
    mergelineoptions(line.commandflags, &c.line);
    return c;
}

void linecommands::chooseport() {
    uiguard guard(uilock());
    platform* desktop = ctx.desktop;
    if (!desktop) return;
    portchoice choice = currentchoice();
    std::string current = choice.port;
    ctx.status.show("选择串口", 1);
    portlister rows = [current] { return portrows(listports(), current, portpresent(current.c_str())); };
    // The dialog lets the other threads go on while it is open.
    if (!desktop->chooseport(choice, rows)) {
        ctx.status.show("没有改变串口", 1);
        return;
    }
    connection& line = ctx.line;
    // What the chooser shows counts from now on, over the command line's
    // flags for the same settings.
    if (line.commandname[0]) {
        // A port on the command line: lumi.txt is neither read nor written.
        line.setcommandport(choice.port.c_str(), choice.baud);
        lineoptions chosen = choice.line;
        chosen.given = chosenbits(chosen);
        line.commandflags.given &= ~chooserbits;
        mergelineoptions(chosen, &line.commandflags);
    } else {
        if (!writechoice(choice)) return;
        line.commandflags.given &= ~chooserbits;
    }
    ctx.options.connectoptions();
    line.connect();
}

bool linecommands::writechoice(const portchoice& choice) {
    std::vector<char> text(configmax + 2, 0);
    plainopen why;
    int fd = openplainread(configfile, &why);
    if (fd < 0 && why == plainopen::notregular) {
        ctx.status.show("lumi.txt不是普通文件，没有写入", 0);
        return false;
    }
    if (fd >= 0) {
        long n = readplain(fd, text.data(), configmax + 1);
        closeplain(fd);
        if (n > long(configmax)) {
            ctx.status.show("lumi.txt超过4096字节，没有改写", 0);
            return false;
        }
        text[n > 0 ? size_t(n) : 0] = 0;
    }
    std::string out = chosenconfig(text.data(), choice.port, choice.baud, choice.line);
    if (!replacefile(configfile, out.data(), out.size())) {
        std::string message = "写入lumi.txt失败";
        if (errno) message += std::string("：") + oserrortext(errno);
        else message = "lumi.txt不是普通文件，没有写入";
        ctx.status.show(message.c_str(), 0);
        return false;
    }
    return true;
}
