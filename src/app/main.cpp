// lumi, the serial-port tool: start-up. The application object's part is
// small: bind the font before any window exists, build the main dialog and
// run it; when its window closes, the process ends.
#include "app/daviddlg.h"
#include "draw/mysurface.h"
#include "platform/gtk/gtkshell.h"

#ifndef LUMI_VERSION
#define LUMI_VERSION "0.1.0"
#endif

namespace {
// Never drawn on: constructing it binds the built-in font during static
// initialisation, before anything can draw a character.
mysurface defaultsurface;
} // namespace

int main(int argc, char** argv) {
    gtkstart(&argc, &argv);
    DavidDlg dlg;
    gtkrun(dlg, LUMI_VERSION);
}
