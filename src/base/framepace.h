// When changes made by other threads (received text, a transfer's progress)
// reach the screen. Showing every received piece the moment it lands would
// spend the two cores of a small machine on frames nobody can follow while a
// board floods the line, and take that time from reading the line; waiting
// long would show an echo late. So a change is shown once nothing new has
// come for quietms, and during a flood at the latest maxms after the first
// change not yet shown: an echo appears within a couple of milliseconds, a
// flood scrolls at about 30 frames a second and its last line appears
// quietms after its last byte.
//
// Keys and clicks do not come through here: the window thread shows their
// result at once.
#pragma once
#include <atomic>
#include <cstdint>

struct framepace {
    static constexpr int64_t quietms = 2;
    static constexpr int64_t maxms = 33;
    static constexpr int64_t none = -1;

    std::atomic<int64_t> first{none};   // the first change not yet shown
    std::atomic<int64_t> last{none};    // the newest change

    // Any thread, after a change at `now`: true for the first change since
    // the last showing, when the caller wakes the window thread.
    bool changed(int64_t now);
    // Window thread: how long to wait before showing, 0 to show now, none
    // when nothing waits.
    int64_t due(int64_t now) const;
    // Window thread, under the lock the changes are made under, just before
    // it takes them: a change after this wakes it again. Also the thread
    // whose wake-up could not be sent, so that the next change tries again.
    void taken();
};
