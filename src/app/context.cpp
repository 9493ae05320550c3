#include "app/context.h"
#include <thread>

context::context(platform* desktop)
    : desktop(desktop), status(win), options(*this), commands(*this), layout(*this), links{windowlink(*this), programlink(*this)} {
    win.owner = this;
    transfer.link = &links.transfer;
    line.link = &links.serial;
    line.status = &status;
    line.transfer = &transfer;
}

context::~context() {
    // A send's worker uses the record and the connection until it ends.
    while (transfer.sendbusy.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
