#include "app/wiring.h"
#include "app/bitmapwin.h"
#include "app/statusbar.h"
#include "base/status.h"
#include "base/uilock.h"
#include "editor/editview.h"
#include "serial/rs232.h"
#include "serial/rxtap.h"
#include "transfer/transfer.h"
#include "views/host.h"

namespace {

// ---- the drawing window, for the views ----

void windowrefresh() {
    if (mainwin) mainwin->refresh();
}

void windowhold() {
    if (mainwin) mainwin->holdframe();
}

bool windowdispatch(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    return mainwin && mainwin->dispatch(type, a, b, c, d, e);
}

bool windowrequest(amyview* v) {
    if (!mainwin) return false;
    mainwin->requestdraw(v);
    return true;
}

void windowflush() {
    if (mainwin && mainwin->pendingcount > 0) mainwin->flushpending();
}

int32_t windowwidth() { return mainwin ? mainwin->width : 30; }

// ---- the editor, for the serial link ----

bool serialready() { return mainwin != nullptr; }

void serialtext(const char* bytes, int32_t n) {
    if (!mainwin || !mainwin->mainedit) return;
    // The receive options may show the text otherwise (stamped, as hex).
    receivetap* t = currenttap();
    if (!t || !t->text(bytes, n)) mainwin->mainedit->addreceived(bytes, n);
}

void serialconnected() {
    if (mainwin && mainwin->mainedit) mainwin->mainedit->sendfunc = rs232send;
}

// ---- the serial port, the editor and the status bar, for the transfer ----

void transferlocal(const char* bytes, int32_t n) {
    uiguard guard(uilock());
    serialtext(bytes, n);
}

// A send before the first connect goes on to its first write, which fails
// and tells the user that nothing went out.
bool transferhaveline() { return true; }

void transferstatus(const char* text, int left, bool frequent) {
    if (frequent) showstatuslater(text, left);
    else showstatus(text, left);
}

} // namespace

void wireapp() {
    statusio = {showstatus, showreport, showstatuslater};
    windowio = {windowrefresh, windowhold, windowdispatch, windowrequest, windowflush, windowwidth};
    serialio = {serialready, serialtext, serialconnected};
    transferio = {transferhaveline, rs232write, rs232send, transferlocal, transferstatus};
}
