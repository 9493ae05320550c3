// "发送文件" and "停止发送" through the router of the headless window: the file
// dialog, the path copy, one send at a time, the stop flag.
#include "app/window.h"
#include "app/statusbar.h"
#include "base/uilock.h"
#include "headless.h"
#include "transfer/sender.h"
#include "transfer/transfer.h"
#include "views/events.h"
#include "testfiles.h"
#include <gtest/gtest.h>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A line whose writes wait until the test opens the gate. Its messages go
// to the program's own status bar, as they would from lumi's line.
class gatedline : public transferlink {
public:
    explicit gatedline(transferlink& program) : program(program) {}
    std::vector<std::string> writes;   // what went out, once the gate let it

    bool haveline() override { return true; }
    bool write(const void* p, size_t n) override {
        std::unique_lock<std::mutex> g(lock);
        wake.wait(g, [this] { return open; });
        writes.emplace_back(static_cast<const char*>(p), n);
        return true;
    }
    void reply(const char*, uint32_t) override {}
    void local(const char*, int32_t) override {}
    void status(const char* text, int left, bool frequent) override { program.status(text, left, frequent); }

    void setgate(bool isopen) {
        std::lock_guard<std::mutex> g(lock);
        open = isopen;
        wake.notify_all();
    }
    size_t written() {
        std::lock_guard<std::mutex> g(lock);
        return writes.size();
    }

private:
    transferlink& program;
    std::mutex lock;
    std::condition_variable wake;
    bool open = true;
};

std::vector<uint32_t> leftpixels(context& ctx) {
    uiguard g(uilock());
    ctx.win.flushpending();
    ctx.status.flush();
    std::vector<uint32_t> px;
    const region& pane = ctx.status.leftpane;
    if (!ctx.status.placed || !pane.target) return px;
    for (int32_t y = pane.top; y <= pane.bottom; y++)
        for (int32_t x = pane.left; x <= pane.right; x++) px.push_back(pane.target->rows[y][x]);
    return px;
}

// Whether the left pane shows exactly what the status bar draws for text.
bool leftshows(context& ctx, const std::string& text) {
    uiguard g(uilock());
    std::vector<uint32_t> now = leftpixels(ctx);
    ctx.status.show(text.c_str(), 1);
    return leftpixels(ctx) == now;
}

void press(context& ctx, int n) {
    uiguard g(uilock());
    ctx.win.dispatch(n, 0, 0, 0, 0, 0);
}

class SendButtons : public ::testing::Test {
protected:
    std::unique_ptr<teststart> start = startheadless();
    headless* ui = &start->desktop;
    context& ctx = start->ctx;
    transferrecord& record = ctx.transfer;
    gatedline line{ctx.links.transfer};
    void SetUp() override { record.link = &line; }
    void TearDown() override {
        line.setgate(true);
        ASSERT_TRUE(eventually([this] { return !record.sendbusy; }));
        record.link = &ctx.links.transfer;
    }
    bool leftshows(const std::string& text) { return ::leftshows(ctx, text); }
    void press(int n) { ::press(ctx, n); }
};

} // namespace

TEST_F(SendButtons, CancelledDialogStartsNothing) {
    std::strcpy(record.sendpath, "/earlier/path");
    ui->openanswers = {""};
    press(buttonsendfile);
    EXPECT_TRUE(leftshows("按下发送按钮"));
    EXPECT_STREQ(record.sendpath, "/earlier/path");
    EXPECT_FALSE(record.sendbusy);
    EXPECT_EQ(line.written(), 0u);
    EXPECT_FALSE(leftshows("按下发送按钮!"));   // the pixels do tell texts apart
}

TEST_F(SendButtons, OneSendAtATime) {
    // The first send waits on its first write; the path does not exist, so
    // it ends at the status step once the gate opens.
    line.setgate(false);
    ui->openanswers = {"/nonexistent/first.bin", "/nonexistent/second.bin"};
    press(buttonsendfile);
    EXPECT_TRUE(record.sendbusy);
    EXPECT_STREQ(record.sendpath, "/nonexistent/first.bin");
    EXPECT_TRUE(leftshows("请稍等，正在发送文件/nonexistent/first.bin"));

    press(buttonsendfile);
    EXPECT_TRUE(leftshows("正在发送文件/nonexistent/first.bin，请等待"));
    EXPECT_EQ(ui->openanswers.size(), 1u);   // no dialog was shown
    EXPECT_STREQ(record.sendpath, "/nonexistent/first.bin");

    line.setgate(true);
    ASSERT_TRUE(eventually([this] { return !record.sendbusy; }));
    EXPECT_TRUE(leftshows("get stat error!：文件不存在"));
    EXPECT_EQ(line.written(), 16u);

    // Free again: the next press asks for a file.
    press(buttonsendfile);
    EXPECT_TRUE(ui->openanswers.empty());
    EXPECT_STREQ(record.sendpath, "/nonexistent/second.bin");
}

TEST_F(SendButtons, LongPathsAreKeptWholeOrRefused) {
    // Up to the system's limit a path is kept whole (this one does not
    // exist, so the send ends at its status step).
    std::string path = "/nonexistent/" + std::string(pathcapacity - 1 - 13, 'p');
    ASSERT_EQ(path.size(), pathcapacity - 1);
    ui->openanswers = {path};
    press(buttonsendfile);
    EXPECT_EQ(std::string(record.sendpath), path);
    ASSERT_TRUE(eventually([this] { return !record.sendbusy; }));
    EXPECT_TRUE(leftshows("get stat error!：文件不存在"));
    // One byte more is refused before anything starts or goes out.
    size_t before = line.written();
    ui->openanswers = {path + "p"};
    press(buttonsendfile);
    EXPECT_FALSE(record.sendbusy);
    EXPECT_EQ(std::string(record.sendpath), path);
    EXPECT_TRUE(leftshows("路径太长，最多4095字节"));
    EXPECT_EQ(line.written(), before);
}

TEST_F(SendButtons, OnlyRegularFilesAreSent) {
    char dir[] = "/tmp/lumi-sendfifo-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string fifo = std::string(dir) + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& path : {fifo, std::string(dir)}) {
        SCOPED_TRACE(path);
        ui->openanswers = {path};
        press(buttonsendfile);
        EXPECT_FALSE(record.sendbusy);
        EXPECT_TRUE(leftshows(path + "不是普通文件"));
        EXPECT_EQ(line.written(), 0u);
    }
    // The worker looks again itself: the path may change after the choice.
    EXPECT_FALSE(sendfile(record, fifo.c_str(), 0));
    EXPECT_TRUE(leftshows(fifo + "不是普通文件"));
    EXPECT_EQ(line.written(), 0u);
    unlink(fifo.c_str());
    rmdir(dir);
}

TEST_F(SendButtons, StopSetsTheRequest) {
    record.stoprequest = 0;
    press(buttonstopsend);
    EXPECT_EQ(record.stoprequest, 1);
    record.stoprequest = 0;
}

// lumi's own line before any connect: the first write fails, the send ends
// at once and says why, and the button is free for the next try.
TEST(SendWithoutPort, EndsAtOnceSayingThePortIsNotOpen) {
    std::unique_ptr<teststart> start = startheadless();
    context& ctx = start->ctx;
    headless* ui = &start->desktop;
    char name[] = "/tmp/lumi-send-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "data", 4), 4);
    close(fd);
    for (int round = 0; round < 2; round++) {
        ui->openanswers = {name};
        press(ctx, buttonsendfile);
        ASSERT_TRUE(eventually([&] { return !ctx.transfer.sendbusy; }));
        EXPECT_TRUE(leftshows(ctx, "error to send wenhao：串口未连接"));
    }
    unlink(name);
}
