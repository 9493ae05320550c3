// The benchmarks' stand-in for a desktop: no display, no dialogs, no
// clipboard, and the whole window built as start-up builds it.
#pragma once
#include "app/bitmapwin.h"
#include "app/daviddlg.h"
#include "base/platform.h"
#include <string>

struct nodesktop : platform {
    bool yes = false;   // the answer to every yes/no question
    void present() override {}
    bool openfiledialog(const char*, const char*, std::string&) override { return false; }
    bool savefiledialog(const char*, const char*, std::string&) override { return false; }
    bool askyesno(const char*) override { return yes; }
    answer askyesnocancel(const char*) override { return answercancel; }
    bool putclipboard(const char*, int) override { return true; }
    bool getclipboard(std::string&) override { return false; }
    bool leftshiftdown() override { return false; }
};

// Installs a nodesktop and builds the window on the usual client area.
inline nodesktop* startnodesktop(bool yes = false) {
    nodesktop* p = new nodesktop;
    p->yes = yes;
    theplatform = p;
    (new DavidDlg)->oninitdialog(850, 578);
    return p;
}
