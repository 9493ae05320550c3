// A desktop without a display, for tests, benchmarks and fuzz targets, as a
// headless backend beside the GTK and Win32 ones: nothing is shown (the
// presentations are counted), dialogs take their answers from queues, the
// clipboard lives in memory and the left Shift key is a field.
#pragma once
#include "base/platform.h"
#include <deque>
#include <string>

struct nulldesktop : platform {
    int presents = 0;
    std::deque<std::string> openanswers;   // "" entry = the user cancels; empty = cancel
    std::deque<std::string> saveanswers;
    std::deque<bool> yesnoanswers;         // empty = no
    std::deque<answer> threeanswers;       // yes/no/cancel; empty = cancel
    std::deque<std::string> questions;     // every question asked, in order
    std::string clipboard;
    bool clipboardok = true;               // false: the clipboard cannot be opened
    bool lshift = false;
    // The port chooser: each answer is an OK with that choice, unless its
    // port is "" (the user cancels); empty = cancel. Every chooser records
    // the choice it opened with and the rows the lister gave it.
    std::deque<portchoice> portanswers;
    std::deque<portchoice> portshown;
    std::deque<std::vector<portrow>> portlists;

    void present() override { presents++; }
    bool openfiledialog(const char*, const char*, std::string& path) override;
    bool savefiledialog(const char*, const char*, std::string& path) override;
    bool askyesno(const char* question) override;
    answer askyesnocancel(const char* question) override;
    bool putclipboard(const char* text, int n) override;
    bool getclipboard(std::string& text) override;
    bool leftshiftdown() override { return lshift; }
    bool chooseport(portchoice& choice, const portlister& rows) override;
};
