// The window menu's commands on the serial line: "选择串口…" (the port
// chooser), the DTR and RTS check items, "复位目标板" and "发送BREAK". Both
// desktop shells map their menu items to these and to nothing else; what
// each one does, and says in the status bar, is here and in the connection
// (serial/controls.cpp). Window thread.
#pragma once
#include "base/portchoice.h"

struct context;

constexpr int32_t breakms = 250;   // "发送BREAK": every UART and bootloader sees a break this long

class linecommands {
public:
    explicit linecommands(context& ctx) : ctx(ctx) {}

    // The mark of the DTR or RTS item: whether the open port reads the line
    // back as on. False when the port is closed or has no such line.
    bool level(modemline line);
    // A click on the item: the line goes to the other level from the one it
    // reads (on when it cannot be read).
    void toggle(modemline line);
    void reset();
    void sendbreak();
    // "选择串口…": the desktop's chooser opens with the choice the next
    // connect would make (lumi.txt under the command line's flags, or the
    // command line's port) and the ports there are. OK writes the choice to
    // lumi.txt, keeping the words the chooser does not show, and connects;
    // with a port on the command line it only connects with the choice.
    // Cancel changes nothing.
    void chooseport();

    // The choice the chooser opens with.
    portchoice currentchoice();

private:
    bool writechoice(const portchoice& choice);
    context& ctx;
};
