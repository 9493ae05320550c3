// What the platform-free code asks of the desktop. The GTK layer implements it
// for the real window; tests bring the null desktop (src/platform/null). Texts here are GBK bytes;
// paths are the file system's own bytes (UTF-8 on a desktop), which callers
// convert with utf8togbk (base/textconv.h) before they show them.
#pragma once
#include <string>

struct platform {
    virtual ~platform() = default;

    // Put the surface on screen. On the window thread: now (the caller holds
    // the ui lock). From any other thread: ask the window thread to paint soon.
    virtual void present() = 0;

    // Modal file choosers. filter is in the "name|pattern|name|pattern||" form,
    // defext is added to a saved name without extension ("" for none).
    // True and the full path when the user confirmed.
    virtual bool openfiledialog(const char* filter, const char* defext, std::string& path) = 0;
    virtual bool savefiledialog(const char* filter, const char* defext, std::string& path) = 0;

    // A modal yes/no question; true only for yes.
    virtual bool askyesno(const char* question) = 0;

    // A modal yes/no/cancel question. Closing the question without an
    // answer counts as cancel.
    enum answer { answeryes, answerno, answercancel };
    virtual answer askyesnocancel(const char* question) = 0;

    // The clipboard as GBK text.
    virtual bool putclipboard(const char* text, int n) = 0;
    virtual bool getclipboard(std::string& text) = 0;

    // Whether the left Shift key is held right now.
    virtual bool leftshiftdown() = 0;
    // Whether either Shift key is held right now (Shift+F3 finds backward).
    virtual bool shiftdown() { return leftshiftdown(); }
};

