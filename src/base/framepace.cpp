/*
 * Decides when a burst of changes is due for a frame: quietms after the latest change, but no
 * later than maxms after the first.
 */
#include "base/framepace.h"
#include <algorithm>

bool framepace::changed(int64_t now) {
    last.store(now, std::memory_order_relaxed);
    int64_t expected = none;
    // True only for the change that starts a burst; first then stays put until taken.
    return first.compare_exchange_strong(expected, now);
}

int64_t framepace::due(int64_t now) const {
    int64_t f = first.load();
    if (f == none) return none;
    int64_t l = std::max(last.load(std::memory_order_relaxed), f);
    int64_t when = std::min(l + quietms, f + maxms);
    return std::max<int64_t>(0, when - now);
}

void framepace::taken() { first.store(none); }
