/*
 * Forwards calls from the connection and transfer code to the editor, the line and the status bar.
 * Text a transfer produces locally takes the same path as received text.
 */
#include "app/wiring.h"
#include "app/context.h"
#include "base/uilock.h"
#include "editor/editor.h"
#include "serial/rxtap.h"

bool windowlink::ready() { return ctx.win.edit != nullptr; }

void windowlink::text(const char* bytes, int32_t n) {
    editor* e = ctx.win.edit;
    if (!e) return;
    // The receive options may show the text otherwise (stamped, as hex).
    receivetap* t = ctx.line.tap.load(std::memory_order_acquire);
    // A tap that returns true has dealt with the bytes; otherwise they go to the editor as they
    // came.
    if (!t || !t->text(bytes, n)) e->addreceived(bytes, n);
}

void windowlink::connected() {
    editor* e = ctx.win.edit;
    if (!e) return;
    connection* line = &ctx.line;
    e->sendfunc = [line](const char* bytes, uint32_t count) { line->queueline(bytes, count); };
    // Worked out at each connect, so the editor follows the line ending of the connection now
    // open.
    e->lineend = lineendbytes(line->current.eol);
}

bool programlink::write(const void* bytes, size_t n) { return ctx.line.writewhole(bytes, n); }

void programlink::reply(const char* bytes, uint32_t n) { ctx.line.queueline(bytes, n); }

void programlink::local(const char* bytes, int32_t n) {
    uiguard guard(uilock());
    ctx.links.serial.text(bytes, n);
}

void programlink::status(const char* text, int left, bool frequent) {
    // Frequent reports may replace one another before they are drawn; the others are shown at
    // once.
    if (frequent) ctx.status.later(text, left);
    else ctx.status.show(text, left);
}
