// XMODEM and YMODEM in the window: the menu's four commands, the transfer's
// own thread, its line in the status bar, "停止发送".
//
// While a transfer runs it has the line: the connection hands it every read
// as it came (serial/readqueue.h), so the editor shows none of those bytes,
// and typed lines are refused; its blocks go out through the connection's
// write lock. The window never waits for the line: the engine runs on the
// transfer's thread (transfer/modemrun.h), which reports to the status bar
// four times a second and once more at the end.
#pragma once
#include <atomic>
#include <string>
#include <thread>
#include <vector>

struct context;

enum class modemcommand {
    xsend,      // "XMODEM发送文件…": one file, 128-byte blocks
    ysend,      // "YMODEM发送文件…": one file, a batch of 1K blocks with its name, size and time
    xreceive,   // "XMODEM接收文件…": into the file a save dialog names
    yreceive,   // "YMODEM接收文件": a batch into the working folder
};

class modemjob {
public:
    explicit modemjob(context& ctx) : ctx(ctx) {}
    // Cancels a running transfer and waits for its thread. No ui lock held.
    ~modemjob();
    modemjob(const modemjob&) = delete;
    modemjob& operator=(const modemjob&) = delete;

    // A menu command: the file to send from the open dialog, the file to
    // receive into from the save dialog (and whether to drop the SUB
    // padding: a question), then the transfer. Says in the status bar why
    // nothing starts (a transfer or a file send running, the port closed).
    // Window thread.
    void command(modemcommand c);
    // Starts a transfer without dialogs. paths: the files to send (YMODEM
    // takes several), the file an XMODEM receive writes, or the folder of a
    // YMODEM receive ("" or none: the working folder). False, with the
    // reason in the status bar, when it cannot start. Window thread.
    bool start(modemcommand c, const std::vector<std::string>& paths, bool dropsub = false);
    // "停止发送": a running transfer is cancelled (CAN to the peer) and ends
    // with a message. Any thread.
    void stop();
    // A transfer runs (or still answers the line, a moment after its end).
    bool running() const { return busy.load(); }
    // Waits up to ms for a running transfer to end; true when none runs.
    // No ui lock held.
    bool wait(int ms);

private:
    void run(modemcommand c, std::vector<std::string> paths, bool dropsub);

    context& ctx;
    std::thread thread;
    std::atomic<bool> busy{false};
    std::atomic<bool> stopping{false};
    std::atomic<bool> finishing{false};   // ended well; a receiver still answers the line a moment
};
