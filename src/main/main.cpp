// lumi, the serial-port tool: start-up on Linux. Read the command line,
// build the context (window, status bar, connection, options), hand it to
// the GTK shell and run; when its window closes, the process ends.
#include "app/context.h"
#include "app/startup.h"
#include "platform/gtk/gtkshell.h"

int main(int argc, char** argv) {
    // --help and --version answer before GTK is asked for anything, so they
    // work without a display.
    commandline line = parsecommandline(argc - 1, argv + 1);
    int status;
    if (answeredearly(line, &status)) return status;
    if (!gtkoptions(&argc, &argv)) return usageerror("GTK 选项不对");
    line = parsecommandline(argc - 1, argv + 1);
    if (line.what == commandline::bad) return usageerror(line.problem);
    gtkstart(&argc, &argv);
    // Never destroyed: the process ends inside gtkrun, threads still running.
    context& ctx = *new context;
    startplan plan = takecommandline(ctx, line);
    gtkrun(ctx, LUMI_VERSION, [&ctx, plan] { atstart(ctx, plan); });
}
