// The receive processing of lumi and lumi-peer: the unprocessed received
// bytes are cut into pieces (transfer/split.h); text and the acknowledgement
// of a sent file go to the owner of the bytes, frames to the receiver, and a
// complete file is answered (finishreceive).
#pragma once
#include "transfer/split.h"
#include "transfer/transfer.h"
#include <cstdint>

// Whoever holds the received bytes and shows what they carry.
class receiveowner {
public:
    virtual ~receiveowner() = default;
    // Held around the cutting of one piece and its delivery, never around
    // the receiver (which saves a complete file): lumi takes its ui lock.
    virtual void lock() {}
    virtual void unlock() {}
    // Under the lock: the unprocessed bytes, or false when nothing may be
    // handed on now (no window to show text in).
    virtual bool pending(const uint8_t** p, int32_t* n) = 0;
    // Under the lock: the first n pending bytes are done with.
    virtual void consume(int32_t n) = 0;
    // Under the lock: a piece of text, and the acknowledgement of a file this
    // side sent.
    virtual void text(const char* p, int32_t n) = 0;
    virtual void ack(const char* p, int32_t n) = 0;
    // The transfer record that the frames among the bytes belong to.
    virtual transferrecord& transfer() = 0;
    // A file arrived whole and was saved; the answer to its sender follows.
    virtual void filedone(const transferrecord&) {}
    // All of a file's packets arrived but it could not be saved (the
    // receiver has said why).
    virtual void savefailed() {}
};

// One piece of the pending bytes; false when nothing could be consumed.
// held: the bytes have waited long enough without a new one that nothing
// waits any more (splitheld).
bool receiveonce(receiveowner& owner, bool held = false);
// Pieces until one has to wait for more bytes, so that no text waits for the
// next read before it is shown.
void receiveall(receiveowner& owner, bool held = false);
