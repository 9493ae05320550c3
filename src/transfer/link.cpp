// lumi's own connection of the transfer code: the serial port, the editor
// and the status bar. lumi-peer and tests replace transferio.
#include "transfer/transfer.h"
#include "app/bitmapwin.h"
#include "app/statusbar.h"
#include "app/uilock.h"
#include "editor/editview.h"
#include "serial/rs232.h"

namespace {

void lumilocal(const char* bytes, int32_t n) {
    uiguard guard(uilock());
    if (mainwin && mainwin->mainedit) mainwin->mainedit->addreceived(bytes, n);
}

// A send before the first connect goes on to its first write, which fails
// and tells the user that nothing went out.
bool lumihaveline() { return true; }

void lumistatus(const char* text, int left, bool frequent) {
    if (frequent) showstatuslater(text, left);
    else showstatus(text, left);
}

} // namespace

transferlink transferio = {lumihaveline, rs232write, rs232send, lumilocal, lumistatus};
