/*
 * Cuts the owner's pending bytes one piece at a time, delivering text and acknowledgements under
 * the owner's lock and running the frame receiver after its release. receiveall repeats this until
 * nothing more can be cut.
 */
#include "serial/receive.h"

namespace {
struct ownerlock {
    receiveowner& owner;
    explicit ownerlock(receiveowner& o) : owner(o) { owner.lock(); }
    ~ownerlock() { owner.unlock(); }
    ownerlock(const ownerlock&) = delete;
    ownerlock& operator=(const ownerlock&) = delete;
};
} // namespace

bool receiveonce(receiveowner& owner, bool held) {
    const uint8_t* frame;
    {
        ownerlock guard(owner);
        const uint8_t* p = nullptr;
        int32_t n = 0;
        if (!owner.pending(&p, &n) || n == 0) return false;
        rxpiece piece = held ? splitheld(p, n) : splitreceived(p, n);
        if (piece.kind == piecekind::wait) return false;
        const char* bytes = reinterpret_cast<const char*>(p);
        if (piece.kind == piecekind::text) owner.text(bytes, piece.length);
        else if (piece.kind == piecekind::ack) owner.ack(bytes, piece.length);
        // Consuming comes before the receiver runs, so a frame is never cut twice, whatever the
        // receiver makes of it.
        owner.consume(piece.length);
        if (piece.kind != piecekind::frame) return true;
        frame = p;
    }
    // The frame stays where it is: only the thread that runs this loop
    // changes the bytes it was cut from.
    transferrecord& s = owner.transfer();
    // Still true when the receiver answers false: the frame is consumed, and the loop must go on
    // to the bytes behind it.
    if (!receivepacket(s, frame)) return true;
    if (s.complete) {
        owner.filedone(s);
        finishreceive(s);
    } else if (s.count > 0 && s.received == s.count) {
        owner.savefailed();
    }
    return true;
}

void receiveall(receiveowner& owner, bool held) {
    while (receiveonce(owner, held)) {
    }
}
