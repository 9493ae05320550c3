#include "app/startup.h"
#include "app/context.h"
#include "base/portlist.h"
#include "base/plainfile.h"
#include "base/textconv.h"
#include "serial/config.h"
#include "views/events.h"
#include <cstdio>
#include <vector>

int usageerror(const std::string& problem) {
    std::fprintf(stderr, "lumi: %s\n\n%s", gbktoutf8(problem).c_str(), gbktoutf8(usagetext()).c_str());
    return 2;
}

bool answeredearly(const commandline& line, int* status) {
    *status = 0;
    if (line.what == commandline::list) {
        std::string text;
        *status = portlisttext(listports(), &text);
        std::fputs(gbktoutf8(text).c_str(), *status ? stderr : stdout);
        return true;
    }
    if (line.what == commandline::help) {
        std::fputs(gbktoutf8(usagetext()).c_str(), stdout);
        return true;
    }
    if (line.what == commandline::version) {
        std::printf("lumi %s\n", LUMI_VERSION);
        return true;
    }
    return false;
}

// lumi.txt's zoom= word, 0 when the file or the word is missing or wrong.
static int32_t configzoom() {
    plainopen why;
    int fd = openplainread(configfile, &why);
    if (fd < 0) return 0;
    std::vector<char> text(configmax + 1, 0);
    long n = readplain(fd, text.data(), configmax);
    closeplain(fd);
    if (n <= 0) return 0;
    optionset o;
    readoptionwords(text.data(), &o);
    return o.zoom;
}

startplan takecommandline(context& ctx, const commandline& line) {
    ctx.status.log.setstream(stderr);
    ctx.line.commandflags = line.line;
    if (!line.port.empty()) {
        ctx.line.setcommandport(line.port.c_str(), line.baud);
        ctx.options.ignoreconfigwords();
    }
    // The text size is needed before the window is built: lumi.txt is read
    // for it now, unless the command line says it or names the port (then
    // lumi.txt is not read at all).
    int32_t zoom = line.zoom != 0 ? line.zoom : line.port.empty() ? configzoom() : 0;
    if (zoom != 0) ctx.layout.setzoom(zoom);
    return startplan{line.options, !line.port.empty()};
}

void atstart(context& ctx, const startplan& plan) {
    ctx.options.turnon(plan.options);
    if (plan.connect) ctx.win.dispatch(buttonconnect, 0, 0, 0, 0, 0);
}
