// When other threads' changes are shown: after a pause of quietms, during a
// flood at the latest maxms after the first change not yet shown, and one
// wake-up of the window thread per showing.
#include "base/framepace.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace {

constexpr int64_t q = framepace::quietms, m = framepace::maxms, none = framepace::none;

struct step {
    const char* what;
    std::vector<int64_t> changes;   // times of the changes, in order
    int64_t at;                     // when the window thread looks
    int64_t due;                    // what it is told
};

TEST(FramePace, ShowsAfterAPauseOrAtTheLatestAfterTheFirstChange) {
    const step steps[] = {
        {"nothing changed", {}, 50, none},
        {"one echo, looked at at once", {100}, 100, q},
        {"one echo, looked at later", {100}, 100 + q + 5, 0},
        {"a line in three pieces: the pause counts from the last", {100, 101, 102}, 102, q},
        {"a piece after the window looked", {100, 101}, 100, q + 1},
    };
    for (const step& s : steps) {
        framepace p;
        for (int64_t t : s.changes) p.changed(t);
        EXPECT_EQ(p.due(s.at), s.due) << s.what;
    }
    // A flood, a piece every millisecond, never pauses: it is shown maxms
    // after its first piece, and again maxms after the first piece behind
    // that showing.
    framepace p;
    for (int64_t t = 1000; t <= 1000 + m; t++) {
        p.changed(t);
        EXPECT_EQ(p.due(t), std::min(q, 1000 + m - t)) << "at " << t;
    }
    EXPECT_EQ(p.due(1000 + m), 0);
    p.taken();
    for (int64_t t = 1000 + m + 1; t <= 1000 + m + 10; t++) p.changed(t);
    EXPECT_EQ(p.due(1000 + m + 10), q);
    EXPECT_EQ(p.due(1000 + 2 * m + 1), 0);
}

TEST(FramePace, WakesOncePerShowingAndAgainAfterTheChangesAreTaken) {
    framepace p;
    EXPECT_TRUE(p.changed(10));
    EXPECT_FALSE(p.changed(11));
    EXPECT_FALSE(p.changed(12));
    p.taken();
    EXPECT_EQ(p.due(13), none);
    // A change while the changes are being taken wakes the window again, and
    // its pace starts from it, not from the batch before.
    EXPECT_TRUE(p.changed(40));
    EXPECT_EQ(p.due(40), q);
    EXPECT_EQ(p.due(40 + q), 0);
}

} // namespace
