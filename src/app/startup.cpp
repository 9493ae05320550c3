#include "app/startup.h"
#include "app/bitmapwin.h"
#include "app/liveoptions.h"
#include "app/statuslog.h"
#include "base/textconv.h"
#include "draw/mysurface.h"
#include "serial/rs232.h"
#include "views/events.h"
#include <cstdio>

namespace {
// Never drawn on: constructing it binds the built-in font during static
// initialisation, before anything can draw a character. It lives beside the
// functions every main calls, so that it is always linked in.
mysurface defaultsurface;

optionset startoptions;
bool connectnow = false;
} // namespace

int usageerror(const std::string& problem) {
    std::fprintf(stderr, "lumi: %s\n\n%s", gbktoutf8(problem).c_str(), gbktoutf8(usagetext()).c_str());
    return 2;
}

bool answeredearly(const commandline& line) {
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

void takecommandline(const commandline& line) {
    setstatuslog(stderr);
    if (!line.port.empty()) {
        setcommandport(line.port.c_str(), line.baud);
        ignoreconfigwords();
    }
    startoptions = line.options;
    connectnow = !line.port.empty();
}

void atstart() {
    turnonoptions(startoptions);
    if (connectnow) mainwin->dispatch(buttonconnect, 0, 0, 0, 0, 0);
}
