/*
 * One process-wide tap pointer, null at first; release/acquire publishes the tap's contents.
 */
#include "serial/rxtap.h"
#include <atomic>

namespace {
std::atomic<receivetap*> tap{nullptr};
}

void setreceivetap(receivetap* t) { tap.store(t, std::memory_order_release); }
receivetap* currenttap() { return tap.load(std::memory_order_acquire); }
