// A platform without a display for tests: scripted dialog answers, an
// in-memory clipboard, a settable left Shift, and a count of presentations.
#pragma once
#include "base/platform.h"
#include <deque>
#include <string>

struct headless : platform {
    int presents = 0;
    std::deque<std::string> openanswers;   // "" entry = the user cancels
    std::deque<std::string> saveanswers;
    std::deque<bool> yesnoanswers;         // empty = no
    std::deque<answer> threeanswers;       // yes/no/cancel; empty = cancel
    std::deque<std::string> questions;     // every question asked, in order
    std::string clipboard;
    bool clipboardok = true;               // false: the clipboard cannot be opened
    bool lshift = false;

    void present() override { presents++; }
    bool openfiledialog(const char*, const char*, std::string& path) override;
    bool savefiledialog(const char*, const char*, std::string& path) override;
    bool askyesno(const char* question) override;
    answer askyesnocancel(const char* question) override;
    bool putclipboard(const char* text, int n) override;
    bool getclipboard(std::string& text) override;
    bool leftshiftdown() override { return lshift; }
};

class DavidDlg;

// Keeps what a start made (the platform installed, the dialog, its window)
// reachable for the rest of the test process. The program builds its window
// once and keeps it through globals; a test that starts again replaces those
// globals, and what the earlier start made (which a thread of it may still
// use) would otherwise count as leaked.
void keepstart(DavidDlg* dialog);

// Builds the whole window as start-up does, on a w x h client area, with a
// fresh headless platform installed. Returns that platform.
headless* startheadless(int w = 850, int h = 578);
