// The router: which events it refuses, what it shows of its own, the order in
// which views are offered an event, re-entrant routing, registration, and the
// right-Shift gesture of the key handlers.
#include "app/window.h"
#include "app/statusbar.h"
#include "base/uilock.h"
#include "draw/surface.h"
#include "headless.h"
#include "pixels.h"
#include "views/events.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {
struct ev {
    int32_t type, a, b, c, d, e;
    bool operator==(const ev&) const = default;
};

// A view that records what it is offered and answers as told.
struct recorder : view {
    std::vector<ev> seen;
    bool consume = false;
    std::function<void(const ev&)> onevent;
    bool event(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override {
        ev x{type, a, b, c, d, e};
        seen.push_back(x);
        if (onevent) onevent(x);
        return consume;
    }
    void draw() override {}
};

// The window of a started program, with its own views swapped for recorders.
struct routertest : ::testing::Test {
    recorder first, second, input;   // declared before the window, which goes first
    std::unique_ptr<teststart> start = startheadless();
    headless* plat = &start->desktop;
    window* win = &start->win();
    statusbar* status = &start->ctx.status;

    void SetUp() override {
        win->viewcount = 0;
        win->registerview(&first);
        win->registerview(&second);
        win->inputview = &input;
        status->show("", 1);
        status->show("", 0);
    }
    // What the left pane shows for a message, drawn the ordinary way.
    std::vector<uint32_t> leftpanefor(const char* text) {
        status->show(text, 1);
        return pixelsof(&status->leftpane);
    }
};

TEST_F(routertest, UnknownTypesAreRefusedBeforeAnyView) {
    first.consume = true;
    for (int32_t type : {-1, 3, 50, 99, 102, 200, 299}) {
        EXPECT_FALSE(win->dispatch(type, 1, 2, 3, 4, 5)) << type;
    }
    EXPECT_TRUE(first.seen.empty());
    EXPECT_TRUE(second.seen.empty());
}

TEST_F(routertest, KnownTypesGoToTheViewsInOrderUntilOneConsumes) {
    const std::vector<int32_t> types{eventlbuttondown, eventmousemove, eventmousewheel, eventkeydown, eventchar,
                                     buttonload, buttoncut, buttonstopsend, buttonstopsend + 1, 100000};
    for (int32_t type : types) {
        first.seen.clear();
        second.seen.clear();
        EXPECT_FALSE(win->dispatch(type, 11, 22, 3, 4, 5)) << type;
        ASSERT_EQ(first.seen, (std::vector<ev>{{type, 11, 22, 3, 4, 5}})) << type;
        ASSERT_EQ(second.seen, (std::vector<ev>{{type, 11, 22, 3, 4, 5}})) << type;
    }
    first.consume = true;
    second.seen.clear();
    EXPECT_TRUE(win->dispatch(eventchar, 'A', 0, 0, 0, 0));
    EXPECT_TRUE(second.seen.empty());
    first.consume = false;
    second.consume = true;
    EXPECT_TRUE(win->dispatch(100000, 0, 0, 0, 0, 0));
}

TEST_F(routertest, AClickShowsItsPositionBeforeAnyViewSeesIt) {
    status->show("", 1);
    std::vector<uint32_t> empty = pixelsof(&status->leftpane);
    std::vector<uint32_t> expected = leftpanefor("左键单击，x=123,y=45");
    ASSERT_NE(expected, empty);
    ASSERT_NE(expected, leftpanefor("左键单击，x=123,y=46"));
    status->show("", 1);
    std::vector<uint32_t> atview;
    first.onevent = [&](const ev&) { atview = pixelsof(&status->leftpane); };
    win->dispatch(eventlbuttondown, 123, 45, 1, 0, 0);
    EXPECT_EQ(atview, expected);
    EXPECT_EQ(pixelsof(&status->leftpane), expected);
}

TEST_F(routertest, OtherInputShowsNothingOfTheRoutersOwn) {
    status->show("-", 1);
    std::vector<uint32_t> left = pixelsof(&status->leftpane), right = pixelsof(&status->rightpane);
    for (ev x : std::vector<ev>{{eventmousemove, 5, 6, 1, 0, 0}, {eventmousewheel, 5, 6, 0, -120, 0},
                                {eventkeydown, 'A', 30, 1, 0, 0}, {eventchar, 'A', 30, 1, 0, 0},
                                {buttondisconnect, 0, 0, 0, 0, 0}, {buttonstopsend, 0, 0, 0, 0, 0}}) {
        int presents = plat->presents;
        win->dispatch(x.type, x.a, x.b, x.c, x.d, x.e);
        EXPECT_EQ(plat->presents, presents) << x.type;
    }
    EXPECT_EQ(pixelsof(&status->leftpane), left);
    EXPECT_EQ(pixelsof(&status->rightpane), right);
    EXPECT_EQ(first.seen.size(), 6u);
}

TEST_F(routertest, AViewMayRouteAnEventFromInsideItsOwn) {
    // The button bar's way: a click becomes a button event, routed while the
    // click is still being handled.
    first.onevent = [&](const ev& x) {
        if (x.type == eventlbuttondown) win->dispatch(buttonpaste, 0, 0, 0, 0, 0);
    };
    first.consume = false;
    win->dispatch(eventlbuttondown, 1, 2, 0, 0, 0);
    EXPECT_EQ(first.seen, (std::vector<ev>{{eventlbuttondown, 1, 2, 0, 0, 0}, {buttonpaste, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(second.seen, (std::vector<ev>{{buttonpaste, 0, 0, 0, 0, 0}, {eventlbuttondown, 1, 2, 0, 0, 0}}));
}

TEST_F(routertest, RegistrationStopsAtAHundredAndIgnoresNull) {
    std::vector<recorder> many(maxviews);
    win->viewcount = 0;
    win->registerview(nullptr);
    EXPECT_EQ(win->viewcount, 0);
    for (recorder& r : many) win->registerview(&r);
    EXPECT_EQ(win->viewcount, maxviews);
    win->registerview(&first);
    EXPECT_EQ(win->viewcount, maxviews);
    EXPECT_EQ(win->viewlist[maxviews - 1], &many.back());
    win->dispatch(eventchar, 1, 0, 0, 0, 0);
    EXPECT_TRUE(first.seen.empty());
    EXPECT_EQ(many.back().seen.size(), 1u);
}

TEST_F(routertest, ClicksAndCharactersMeetTheInputViewFirst) {
    win->onlbuttondown(7, 8, 1);
    win->onchar('A', 1, 0x1E);
    win->onmousemove(9, 10, 0);
    win->onmousewheel(300, 400, 0, 120);
    win->onkeydown('A', 1, 0x1E, 0);
    EXPECT_EQ(input.seen, (std::vector<ev>{{eventlbuttondown, 7, 8, 1, 0, 0}, {eventchar, 'A', 0x1E, 1, 0, 0}}));
    EXPECT_EQ(first.seen, (std::vector<ev>{{eventmousemove, 9, 10, 0, 0, 0}, {eventmousewheel, 300, 400, 0, 120, 0},
                                            {eventkeydown, 'A', 0x1E, 1, 0, 0}}));
}

TEST_F(routertest, RightShiftAloneBecomesOneEventAtItsRelease) {
    const int32_t ctrl = int32_t(int16_t(0xFF80));
    // Press and release alone: nothing at the press, one event at the release.
    win->onkeydown(16, 1, 0x36, 0);
    EXPECT_TRUE(first.seen.empty());
    EXPECT_TRUE(input.seen.empty());
    win->onkeyup(16, 1, 0xC036, ctrl);
    EXPECT_EQ(input.seen, (std::vector<ev>{{100, 16, 54, 1, ctrl, 0}}));
    win->onkeyup(16, 1, 0xC036, 0);
    EXPECT_EQ(input.seen.size(), 1u);

    // A key in between: it goes out, the release raises nothing.
    input.seen.clear();
    win->onkeydown(16, 1, 0x36, 0);
    win->onkeydown('A', 1, 0x1E, 0);
    win->onkeyup(16, 1, 0xC036, 0);
    EXPECT_TRUE(input.seen.empty());
    EXPECT_EQ(first.seen, (std::vector<ev>{{100, 65, 0x1E, 1, 0, 0}}));

    // Auto-repeat of right Shift is an ordinary key; the left Shift always is.
    first.seen.clear();
    win->onkeydown(16, 1, 0x36, 0);
    win->onkeydown(16, 1, 0x4036, 0);
    win->onkeyup(16, 1, 0xC036, 0);
    win->onkeydown(16, 1, 0x2A, 0);
    win->onkeyup(16, 1, 0xC02A, 0);
    EXPECT_TRUE(input.seen.empty());
    EXPECT_EQ(first.seen, (std::vector<ev>{{100, 16, 0x4036, 1, 0, 0}, {100, 16, 0x2A, 1, 0, 0}}));
}

TEST_F(routertest, ReportsFromOtherThreadsMeetWindowEventsOneAtATime) {
    // A serial-like thread reports into the right pane while the window
    // thread routes clicks that report into the left one; each message is
    // drawn whole (under the sanitizers this also shows the lock at work).
    std::thread other([this] {
        for (int i = 0; i < 300; i++) status->show(i % 2 ? "从COM3接收到:64字节" : "向COM3发送5个字节", 0);
        status->later("-", 0);
    });
    for (int i = 0; i < 300; i++) win->dispatch(eventlbuttondown, i, 7, 1, 0, 0);
    other.join();
    win->flushpending();
    std::vector<uint32_t> left = pixelsof(&status->leftpane), right = pixelsof(&status->rightpane);
    EXPECT_EQ(left, leftpanefor("左键单击，x=299,y=7"));
    status->show("-", 0);
    EXPECT_EQ(right, pixelsof(&status->rightpane));
    EXPECT_EQ(first.seen.size(), 300u);
}

TEST(uilocktest, ReleasingAllHoldsLetsOtherThreadsInAndTakesThemBack) {
    uiguard a(uilock());
    uiguard b(uilock());
    EXPECT_EQ(uimutex::held(), 2);
    {
        uiunlocked free;
        EXPECT_EQ(uimutex::held(), 0);
        bool got = false;
        std::thread([&] {
            got = uilock().try_lock();
            if (got) uilock().unlock();
        }).join();
        EXPECT_TRUE(got);
    }
    EXPECT_EQ(uimutex::held(), 2);
    bool got = true;
    std::thread([&] {
        got = uilock().try_lock();
        if (got) uilock().unlock();
    }).join();
    EXPECT_FALSE(got);
}
} // namespace
