/*
 * Carries a parsed command line through start-up: some requests are answered on the console at
 * once, otherwise takecommandline fills the context and returns a plan that atstart carries out.
 * Text is converted from GBK to UTF-8 before printing.
 */
#include "app/startup.h"
#include "app/context.h"
#include "base/portlist.h"
#include "base/textconv.h"
#include "views/events.h"
#include <cstdio>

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

startplan takecommandline(context& ctx, const commandline& line) {
    ctx.status.log.setstream(stderr);
    ctx.line.commandflags = line.line;
    // Without a named port, line.baud goes unused here and the plan asks for no connect.
    if (!line.port.empty()) {
        ctx.line.setcommandport(line.port.c_str(), line.baud);
        ctx.options.ignoreconfigwords();
    }
    return startplan{line.options, !line.port.empty()};
}

void atstart(context& ctx, const startplan& plan) {
    // Options come first, so they are turned on before the connect is dispatched.
    ctx.options.turnon(plan.options);
    if (plan.connect) ctx.win.dispatch(buttonconnect, 0, 0, 0, 0, 0);
}
