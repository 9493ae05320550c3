// lumi, the serial-port tool, on Windows: start-up, as on Linux. Read the
// command line, bind the font before any window exists, build the main
// dialog and run it; when its window closes, the process ends.
#include "app/daviddlg.h"
#include "app/startup.h"
#include "platform/win32/desktop/winshell.h"
#include <string>
#include <vector>

int main() {
    std::vector<std::string> words = commandwords();
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    commandline line = parsecommandline(int(argv.size()) - 1, argv.data() + 1);
    if (answeredearly(line)) return 0;
    if (line.what == commandline::bad) return usageerror(line.problem);
    takecommandline(line);
    DavidDlg dlg;
    winrun(dlg, LUMI_VERSION, atstart);
}
