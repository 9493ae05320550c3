// The message log: one UTF-8 line per status message, with the local time,
// and none for the reports that come with every read, write or cursor move.
#include "app/statusbar.h"
#include "app/window.h"
#include "app/statuslog.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

struct logcapture {
    statuslog& log;
    std::FILE* f = std::tmpfile();
    explicit logcapture(statuslog& log) : log(log) { log.setstream(f); }
    ~logcapture() {
        log.setstream(nullptr);
        if (f) std::fclose(f);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        log.drain();   // the lines are written by the log's own thread
        std::fflush(f);
        std::rewind(f);
        char buf[4096];
        while (std::fgets(buf, sizeof buf, f)) out.push_back(buf);
        return out;
    }
};

TEST(StatusLog, OneTimedUtf8LinePerMessage) {
    statuslog messages;
    logcapture log(messages);
    ASSERT_NE(log.f, nullptr);
    messages.write("打开串口/dev/ttyUSB0成功！");
    messages.write("two\r\nlines\tand a tab");
    messages.write("");
    std::vector<std::string> got = log.lines();
    ASSERT_EQ(got.size(), 3u);
    const std::regex stamp("^([0-2][0-9]):([0-5][0-9]):([0-6][0-9])\\.[0-9]{3} ");
    for (const std::string& l : got) {
        EXPECT_TRUE(std::regex_search(l, stamp)) << l;
        EXPECT_EQ(l.back(), '\n');
    }
    EXPECT_EQ(got[0].substr(13), reinterpret_cast<const char*>(u8"打开串口/dev/ttyUSB0成功！\n"));
    EXPECT_EQ(got[1].substr(13), "two??lines?and a tab\n");
    EXPECT_EQ(got[2].substr(13), "\n");
}

TEST(StatusLog, ReportsAreLeftOut) {
    // A status bar of a window that was never laid out: it draws nothing,
    // and logs as any other.
    window win;
    statusbar status(win);
    logcapture log(status.log);
    status.show("断开串口COM3", 0);
    status.report("向COM3发送4个字节,a,97", 0);
    status.later("从COM3接收到:5字节", 0);
    status.flush();
    status.show("文件未改，取消保存", 1);
    std::vector<std::string> got = log.lines();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].substr(13), reinterpret_cast<const char*>(u8"断开串口COM3\n"));
    EXPECT_EQ(got[1].substr(13), reinterpret_cast<const char*>(u8"文件未改，取消保存\n"));
}

} // namespace
