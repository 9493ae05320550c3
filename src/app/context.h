// Everything one lumi window is made of, in one object: the desktop it runs
// on, the drawing window and its layout, the status bar, the connection to
// the port, the transfer record and the options' live state. A main (or a
// test, a benchmark, a fuzz target) builds one and hands it down; nothing
// below reaches any of it through a global. Destroying it closes the port,
// ends its threads and frees every view.
#pragma once
#include "app/linecommands.h"
#include "app/liveoptions.h"
#include "app/mainlayout.h"
#include "app/statusbar.h"
#include "app/window.h"
#include "app/wiring.h"
#include "serial/connection.h"
#include "transfer/transfer.h"

struct platform;

struct context {
    // desktop: the dialogs, the clipboard and the presentation; null for
    // none (nothing is presented, every question is answered no).
    explicit context(platform* desktop = nullptr);
    // Waits for a running file send to end (it uses the record and the
    // connection to its last frame), then tears everything down.
    ~context();
    context(const context&) = delete;
    context& operator=(const context&) = delete;

    platform* desktop;
    window win;
    statusbar status;
    transferrecord transfer;
    liveoptions options;
    linecommands commands;   // the window menu's commands on the line
    mainlayout layout;
    struct {
        windowlink serial;
        programlink transfer;
    } links;
    // Declared last, so destroyed first: its threads use everything above.
    connection line;
};
