// lumi, the serial-port tool, on Windows: start-up, as on Linux. Read the
// command line, bind the font before any window exists, build the main
// dialog and run it; when its window closes, the process ends.
#include "app/bitmapwin.h"
#include "views/events.h"
#include "app/cmdline.h"
#include "app/daviddlg.h"
#include "app/liveoptions.h"
#include "app/statuslog.h"
#include "base/textconv.h"
#include "draw/mysurface.h"
#include "platform/win32/desktop/winshell.h"
#include "serial/rs232.h"
#include <cstdio>
#include <string>
#include <vector>

#ifndef LUMI_VERSION
#define LUMI_VERSION "0.1.0"
#endif

namespace {
// Never drawn on: constructing it binds the built-in font during static
// initialisation, before anything can draw a character.
mysurface defaultsurface;

optionset startoptions;
bool connectnow = false;

// Once the window is there: the command line's options, and with a port on
// it, a connect as "连接" would make.
void atstart() {
    turnonoptions(startoptions);
    if (connectnow) mainwin->dispatch(buttonconnect, 0, 0, 0, 0, 0);
}

int usageerror(const std::string& problem) {
    std::fprintf(stderr, "lumi: %s\n\n%s", gbktoutf8(problem).c_str(), gbktoutf8(usagetext()).c_str());
    return 2;
}
} // namespace

int main() {
    std::vector<std::string> words = commandwords();
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    commandline line = parsecommandline(int(argv.size()) - 1, argv.data() + 1);
    if (line.what == commandline::help) {
        std::fputs(gbktoutf8(usagetext()).c_str(), stdout);
        return 0;
    }
    if (line.what == commandline::version) {
        std::printf("lumi %s\n", LUMI_VERSION);
        return 0;
    }
    if (line.what == commandline::bad) return usageerror(line.problem);
    setstatuslog(stderr);
    if (!line.port.empty()) {
        setcommandport(line.port.c_str(), line.baud);
        ignoreconfigwords();
    }
    startoptions = line.options;
    connectnow = !line.port.empty();
    DavidDlg dlg;
    winrun(dlg, LUMI_VERSION, atstart);
}
