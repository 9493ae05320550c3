// Cases found by the fuzz targets and the soak, kept as tests.
//
// Soak: with a board printing at full speed the editor's text crept up to
// its last byte between two scrollback drops, so typed keys and Enter were
// refused ("内容已满") and typed lines never reached the line.
#include "app/window.h"
#include "base/uilock.h"
#include "editor/editor.h"
#include "headless.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> sent;
void capture(const char* bytes, uint32_t n) { sent.emplace_back(bytes, n); }

std::string received(int i) {
    char b[80];
    std::snprintf(b, sizeof b, "R%09d the quick brown fox jumps over the lazy dog\r\n", i);
    return b;
}

} // namespace

// Received text that fills the editor to exactly its capacity, without
// passing it, still leaves room for a typed command.
TEST(Findings, ReceivedTextFillingToTheLastByteLeavesRoomToType) {
    std::unique_ptr<teststart> start = startheadless();
    window& win = start->win();
    editor* e = &start->edit();
    e->sendfunc = capture;
    sent.clear();
    std::string s;
    for (int i = 0; s.size() < size_t(maxtextlength); i++) s += received(i);
    s.resize(size_t(maxtextlength));
    e->addreceived(s.data(), int32_t(s.size()));
    EXPECT_LE(e->length, maxtextlength - typingroom);
    for (char c : std::string("reboot")) win.onchar(uint8_t(c), 1, 0);
    win.onkeydown(13, 1, 0x1C, 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "reboot\r\n");
}

// Lines typed character by character while received text keeps the editor
// full (every piece makes it drop scrollback) reach the line whole, each
// exactly once, whatever the cursor did in between.
TEST(Findings, TypedLinesSurviveAFullEditorUnderReception) {
    std::unique_ptr<teststart> start = startheadless();
    window& win = start->win();
    editor* e = &start->edit();
    e->sendfunc = capture;
    sent.clear();
    int next = 0;
    auto receive = [&](int lines) {
        std::string s;
        for (int i = 0; i < lines; i++) s += received(next++);
        e->addreceived(s.data(), int32_t(s.size()));
    };
    receive(20000);   // about 1.2 MB: the editor is full from here on
    std::vector<std::string> typed;
    for (int k = 0; k < 40; k++) {
        char line[32];
        std::snprintf(line, sizeof line, "soak typed %04d", k);
        typed.push_back(std::string(line) + "\r\n");
        for (const char* p = line; *p; p++) {
            int32_t before = e->length;
            win.onchar(uint8_t(*p), 1, 0);
            if (e->length != before + 1) ADD_FAILURE() << "lost '" << *p << "' of line " << k << " at length " << before << ": " << e->message(0);
            receive(1 + (*p % 7) * 40);
        }
        win.onkeydown(13, 1, 0x1C, 0);
        receive(300);
        // What the soak's user does between lines: a click into the text,
        // the wheel, arrows and End.
        win.onlbuttondown(100 + k * 13 % 500, 150 + k * 29 % 300, 1);
        win.onmousewheel(400, 300, 0, 120);
        win.onkeydown(37, 1, 0x14B, 0);
        win.onkeydown(39, 1, 0x14D, 0);
        win.onkeydown(35, 1, 0x14F, 0);
    }
    ASSERT_EQ(sent.size(), typed.size());
    for (size_t i = 0; i < typed.size(); i++) EXPECT_EQ(sent[i], typed[i]) << "line " << i;
}
