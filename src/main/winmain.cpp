// lumi, the serial-port tool, on Windows: start-up, as on Linux. Read the
// command line, build the context, hand it to the Win32 shell and run; when
// its window closes, the process ends.
#include "app/context.h"
#include "app/startup.h"
#include "platform/win32/desktop/winshell.h"
#include <string>
#include <vector>

int main() {
    std::vector<std::string> words = commandwords();
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    commandline line = parsecommandline(int(argv.size()) - 1, argv.data() + 1);
    // What is printed instead of opening the window goes to the console lumi
    // was started from; the window's own message log does not (the console
    // goes on with its prompt meanwhile).
    if (line.what != commandline::run) parentconsole();
    int status;
    if (answeredearly(line, &status)) return status;
    if (line.what == commandline::bad) return usageerror(line.problem);
    // Never destroyed: the process ends inside winrun, threads still running.
    context& ctx = *new context;
    startplan plan = takecommandline(ctx, line);
    winrun(ctx, LUMI_VERSION, [&ctx, plan] { atstart(ctx, plan); });
}
