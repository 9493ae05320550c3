// "发送文件" and "停止发送" through the router of the headless window: the file
// dialog, the path copy, one send at a time, the stop flag.
#include "app/bitmapwin.h"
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
#include <mutex>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A line whose writes wait until the test opens the gate.
std::mutex gatelock;
std::condition_variable gatecv;
bool gateopen = true;
std::vector<std::string> writes;

bool havelline() { return true; }
bool gatedwrite(const void* p, size_t n) {
    std::unique_lock<std::mutex> g(gatelock);
    gatecv.wait(g, [] { return gateopen; });
    writes.emplace_back(static_cast<const char*>(p), n);
    return true;
}
void noreply(const char*, uint32_t) {}
void nolocal(const char*, int32_t) {}
void setgate(bool open) {
    std::lock_guard<std::mutex> g(gatelock);
    gateopen = open;
    gatecv.notify_all();
}

std::vector<uint32_t> leftpixels() {
    uiguard g(uilock());
    mainwin->flushpending();
    flushstatus();
    std::vector<uint32_t> px;
    if (!leftpane) return px;
    for (int32_t y = leftpane->top; y <= leftpane->bottom; y++)
        for (int32_t x = leftpane->left; x <= leftpane->right; x++) px.push_back(cursurface->rows[y][x]);
    return px;
}

// Whether the left pane shows exactly what showstatus draws for text.
bool leftshows(const std::string& text) {
    uiguard g(uilock());
    std::vector<uint32_t> now = leftpixels();
    showstatus(text.c_str(), 1);
    return leftpixels() == now;
}

void press(int n) {
    uiguard g(uilock());
    mainwin->dispatch(n, 0, 0, 0, 0, 0);
}

class SendButtons : public ::testing::Test {
protected:
    headless* ui = nullptr;
    transferlink saved = transferio;
    void SetUp() override {
        ui = startheadless();
        transferio.haveline = havelline;
        transferio.write = gatedwrite;
        transferio.reply = noreply;
        transferio.local = nolocal;
        writes.clear();
        setgate(true);
    }
    void TearDown() override {
        setgate(true);
        ASSERT_TRUE(eventually([] { return !sendbusy; }));
        transferio = saved;
    }
};

} // namespace

TEST_F(SendButtons, CancelledDialogStartsNothing) {
    std::strcpy(sendpath, "/earlier/path");
    ui->openanswers = {""};
    press(buttonsendfile);
    EXPECT_TRUE(leftshows("按下发送按钮"));
    EXPECT_STREQ(sendpath, "/earlier/path");
    EXPECT_FALSE(sendbusy);
    EXPECT_TRUE(writes.empty());
    EXPECT_FALSE(leftshows("按下发送按钮!"));   // the pixels do tell texts apart
}

TEST_F(SendButtons, OneSendAtATime) {
    // The first send waits on its first write; the path does not exist, so
    // it ends at the status step once the gate opens.
    setgate(false);
    ui->openanswers = {"/nonexistent/first.bin", "/nonexistent/second.bin"};
    press(buttonsendfile);
    EXPECT_TRUE(sendbusy);
    EXPECT_STREQ(sendpath, "/nonexistent/first.bin");
    EXPECT_TRUE(leftshows("请稍等，正在发送文件/nonexistent/first.bin"));

    press(buttonsendfile);
    EXPECT_TRUE(leftshows("正在发送文件/nonexistent/first.bin，请等待"));
    EXPECT_EQ(ui->openanswers.size(), 1u);   // no dialog was shown
    EXPECT_STREQ(sendpath, "/nonexistent/first.bin");

    setgate(true);
    ASSERT_TRUE(eventually([] { return !sendbusy; }));
    EXPECT_TRUE(leftshows("get stat error!：文件不存在"));
    EXPECT_EQ(writes.size(), 16u);

    // Free again: the next press asks for a file.
    press(buttonsendfile);
    EXPECT_TRUE(ui->openanswers.empty());
    EXPECT_STREQ(sendpath, "/nonexistent/second.bin");
}

TEST_F(SendButtons, LongPathsAreKeptWholeOrRefused) {
    // Up to the system's limit a path is kept whole (this one does not
    // exist, so the send ends at its status step).
    std::string path = "/nonexistent/" + std::string(pathcapacity - 1 - 13, 'p');
    ASSERT_EQ(path.size(), pathcapacity - 1);
    ui->openanswers = {path};
    press(buttonsendfile);
    EXPECT_EQ(std::string(sendpath), path);
    ASSERT_TRUE(eventually([] { return !sendbusy; }));
    EXPECT_TRUE(leftshows("get stat error!：文件不存在"));
    // One byte more is refused before anything starts or goes out.
    size_t before = writes.size();
    ui->openanswers = {path + "p"};
    press(buttonsendfile);
    EXPECT_FALSE(sendbusy);
    EXPECT_EQ(std::string(sendpath), path);
    EXPECT_TRUE(leftshows("路径太长，最多4095字节"));
    EXPECT_EQ(writes.size(), before);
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
        EXPECT_FALSE(sendbusy);
        EXPECT_TRUE(leftshows(path + "不是普通文件"));
        EXPECT_TRUE(writes.empty());
    }
    // The worker looks again itself: the path may change after the choice.
    EXPECT_FALSE(sendfile(fifo.c_str(), 0));
    EXPECT_TRUE(leftshows(fifo + "不是普通文件"));
    EXPECT_TRUE(writes.empty());
    unlink(fifo.c_str());
    rmdir(dir);
}

TEST_F(SendButtons, StopSetsTheRequest) {
    transferstate.stoprequest = 0;
    press(buttonstopsend);
    EXPECT_EQ(transferstate.stoprequest, 1);
    transferstate.stoprequest = 0;
}

// lumi's own line before any connect: the first write fails, the send ends
// at once and says why, and the button is free for the next try.
TEST(SendWithoutPort, EndsAtOnceSayingThePortIsNotOpen) {
    headless* ui = startheadless();
    char name[] = "/tmp/lumi-send-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "data", 4), 4);
    close(fd);
    for (int round = 0; round < 2; round++) {
        ui->openanswers = {name};
        press(buttonsendfile);
        ASSERT_TRUE(eventually([] { return !sendbusy; }));
        EXPECT_TRUE(leftshows("error to send wenhao：串口未连接"));
    }
    unlink(name);
}
