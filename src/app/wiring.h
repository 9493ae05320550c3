// lumi's own connection of the parts below the application to its window:
// what the connection and the transfer code reach through their links.
#pragma once
#include "serial/connection.h"
#include "transfer/transfer.h"

struct context;

// The connection's view of the window: the editor shows received text and
// sends typed lines through the connection once it is open.
class windowlink : public seriallink {
public:
    explicit windowlink(context& ctx) : ctx(ctx) {}
    bool ready() override;
    void text(const char* bytes, int32_t n) override;
    void connected() override;

private:
    context& ctx;
};

// The transfer code's view of the program: the connection, the editor and
// the status bar.
class programlink : public transferlink {
public:
    explicit programlink(context& ctx) : ctx(ctx) {}
    // A send before the first connect goes on to its first write, which fails
    // and tells the user that nothing went out.
    bool haveline() override { return true; }
    bool write(const void* bytes, size_t n) override;
    void reply(const char* bytes, uint32_t n) override;
    void local(const char* bytes, int32_t n) override;
    void status(const char* text, int left, bool frequent) override;

private:
    context& ctx;
};
