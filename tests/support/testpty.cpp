/*
 * Opens a pseudo-terminal pair and closes each side at most once, as a closed descriptor goes back
 * to -1.
 */
#include "testpty.h"
#include "platform/pty.h"
#include "base/serialport.h"
#include <filesystem>
#include <system_error>

testpty::testpty() {
    // The platform's pair is raw from the start.
    if (ptyopen(&master, &slave) != 0) {
        master = slave = -1;
        return;
    }
    std::error_code ec;
    // The slave's device path is read from its descriptor's link; on an error it stays empty and
    // ok() is false.
    path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(slave), ec).string();
    if (ec) path.clear();
}

testpty::~testpty() {
    closeslave();
    closemaster();
}

void testpty::closeslave() {
    if (slave >= 0) serialclose(slave);
    slave = -1;
}

void testpty::closemaster() {
    if (master >= 0) serialclose(master);
    master = -1;
}

bool writeall(int fd, const void* bytes, size_t n, int stallms) {
    return serialwrite(fd, bytes, n, stallms, nullptr) == 0;
}
