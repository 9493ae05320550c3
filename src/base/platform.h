// What the platform-free code asks of the desktop. The GTK layer implements it
// for the real window; tests bring the null desktop (src/platform/null). Texts here are GBK bytes;
// paths are the file system's own bytes (UTF-8 on a desktop), which callers
// convert with utf8togbk (base/textconv.h) before they show them.
#pragma once
#include "base/portchoice.h"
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

    // The port chooser (base/portchoice.h), modal: the rows the lister gives
    // (asked for again every chooserrelistms while it is open, and where the
    // desktop announces a device change), the rate, the frame, the flow and
    // the levels of DTR and RTS at connect, opening with choice selected. An
    // OK counts only when chooserproblem finds nothing; its reason is shown
    // in the dialog otherwise. True with choice changed for OK; false, choice
    // unchanged, for Cancel.
    virtual bool chooseport(portchoice& choice, const portlister& rows) = 0;
};

