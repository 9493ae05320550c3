// A long received stream shows the same picture however it was drawn: drawn
// once at the end (as the window does when pieces come faster than frames),
// drawn after every piece, or laid out again from scratch and drawn. The
// stream fills the text several times over, so scrollback drops in the
// middle of pieces, pieces larger than the text, tabs, bare line ends and
// words longer than a line are all on the way.
#include "app/window.h"
#include "editor/editor.h"
#include "headless.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string streamline(uint32_t i) {
    static const char* hz[] = {"温度正常", "串口工具接收数据", "发送文件完成", "中文输入法测试行"};
    std::string s = std::to_string(i);
    switch (i % 6) {
    case 0: s += " uart0: rx ok status 0x3F\r\n"; break;
    case 1: s += std::string(" ") + hz[i % 4] + " value=" + std::to_string(i * 37 % 1000) + "\r\n"; break;
    case 2: s += "\tsensor\t" + std::string(hz[(i / 3) % 4]) + "\n"; break;
    case 3: s.append(" ").append(size_t(90 + i % 50), 'w').append("\r\n"); break;   // longer than a line
    case 4: s += "\n\n"; break;
    default: s += " the quick brown fox jumps over the lazy dog again and again and again\r\n"; break;
    }
    return s;
}

// The stream cut into pieces of many sizes; one piece is larger than the
// whole text.
std::vector<std::string> pieces() {
    std::string all;
    for (uint32_t i = 0; all.size() < 3200000; i++) all += streamline(i);
    std::vector<std::string> out;
    uint32_t seed = 12345;
    size_t at = 0;
    while (at < all.size()) {
        seed = seed * 1103515245u + 12345u;
        size_t n = 1 + (seed >> 8) % 6000;
        if (out.size() == 200) n = size_t(textcapacity) + 70000;
        n = std::min(n, all.size() - at);
        out.push_back(all.substr(at, n));
        at += n;
    }
    return out;
}

// The whole window. Each stream has a window of its own, so the status
// panes too show only what this stream made them show.
std::vector<uint32_t> picture(window& win) {
    const surface& s = win.surface;
    return std::vector<uint32_t>(s.pixels, s.pixels + size_t(s.width) * size_t(s.height));
}

struct screen {
    std::vector<uint32_t> pixels;   // the last lines, as the stream left the view
    std::vector<uint32_t> top;      // the first lines still held
    std::vector<int32_t> starts;    // the display lines
    int32_t length, linecount, firstline;
};

screen stream(bool draweach, bool relayout) {
    std::unique_ptr<teststart> start = startheadless();
    window& win = start->win();
    editor* e = &start->edit();
    for (const std::string& p : pieces()) {
        e->addreceived(p.data(), int32_t(p.size()));
        if (draweach) win.flushpending();
    }
    win.flushpending();
    if (relayout) {
        e->wraplines();
        e->cursortopos(e->cursor);
        e->draw();
    }
    screen out{picture(win), {}, std::vector<int32_t>(e->linestarts, e->linestarts + e->linecount + 1), e->length,
               e->linecount, e->firstline};
    e->cursortopos(0);
    e->draw();
    out.top = picture(win);
    return out;
}

} // namespace

TEST(EditorStream, PictureIsTheSameHoweverTheStreamWasDrawn) {
    screen once = stream(false, false);
    screen each = stream(true, false);
    screen fresh = stream(false, true);
    ASSERT_GT(once.length, textcapacity / 2);
    for (const screen* other : {&each, &fresh}) {
        EXPECT_EQ(other->length, once.length);
        EXPECT_EQ(other->linecount, once.linecount);
        EXPECT_EQ(other->firstline, once.firstline);
        const char* how = other == &each ? "drawn after every piece" : "laid out again";
        EXPECT_TRUE(other->starts == once.starts) << how;
        ASSERT_EQ(other->pixels.size(), once.pixels.size());
        size_t differ = 0, differtop = 0;
        for (size_t i = 0; i < once.pixels.size(); i++) {
            differ += other->pixels[i] != once.pixels[i];
            differtop += other->top[i] != once.top[i];
        }
        EXPECT_EQ(differ, 0u) << how;
        EXPECT_EQ(differtop, 0u) << how << ", first lines";
    }
    // The picture holds text: the stream's last lines, not an empty view.
    size_t black = 0, red = 0;
    for (uint32_t p : once.pixels) {
        black += (p & 0xFFFFFF) == 0;
        red += (p & 0xFFFFFF) == 0xFF0000;
    }
    EXPECT_GT(red, 1000u);
    EXPECT_GT(black, 1000u);
}
