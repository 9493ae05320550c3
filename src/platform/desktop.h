// What each desktop layer (GTK, Win32) implements of the platform interface,
// declared once: the modal file choosers, the questions, the clipboard and
// the port chooser.
// Window thread only. The platform folder's own header: the core never sees it.
#pragma once
#include "base/platform.h"
#include "base/uilock.h"
#include <string>

struct desktopplatform : platform {
    // Paths come back as UTF-8, ready to open (on Windows the file functions
    // take them back to UTF-16).
    bool openfiledialog(const char* filter, const char* defext, std::string& path) override;
    bool savefiledialog(const char* filter, const char* defext, std::string& path) override;
    bool askyesno(const char* question) override;
    answer askyesnocancel(const char* question) override;
    bool putclipboard(const char* text, int n) override;
    bool getclipboard(std::string& text) override;
    bool chooseport(portchoice& choice, const portlister& rows) override;
};

// Marks a modal wait of ours (a dialog, a clipboard wait with its own loop)
// and lets the other threads draw and edit while the user takes their time
// (see uiunlocked). Input that reaches the main window meanwhile is dropped
// (desktopbusy), so no event is handled in the middle of another.
class modal {
public:
    modal() { depth()++; }
    ~modal() { depth()--; }
    modal(const modal&) = delete;
    modal& operator=(const modal&) = delete;
    static int& depth() {
        static int d = 0;
        return d;
    }

private:
    uiunlocked unlocked;
};

// True while a modal wait of ours runs.
inline bool desktopbusy() { return modal::depth() > 0; }
