// lumi, the serial-port tool: start-up. The application object's part is
// small: read the command line, bind the font before any window exists,
// build the main dialog and run it; when its window closes, the process ends.
#include "app/daviddlg.h"
#include "app/startup.h"
#include "platform/gtk/gtkshell.h"

int main(int argc, char** argv) {
    // --help and --version answer before GTK is asked for anything, so they
    // work without a display.
    commandline line = parsecommandline(argc - 1, argv + 1);
    if (answeredearly(line)) return 0;
    if (!gtkoptions(&argc, &argv)) return usageerror("GTK 选项不对");
    line = parsecommandline(argc - 1, argv + 1);
    if (line.what == commandline::bad) return usageerror(line.problem);
    takecommandline(line);
    gtkstart(&argc, &argv);
    DavidDlg dlg;
    gtkrun(dlg, LUMI_VERSION, atstart);
}
