/*
 * Answers the command-line peer with direct POSIX calls and keeps no state of its own. The pty
 * helpers use the caller's descriptors and close none. removesymlink undoes makesymlink, but only
 * while the link still holds the same target text.
 */
#include "platform/terminal.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

std::vector<std::string> programwords(int argc, char** argv) { return {argv, argv + argc}; }

const char* portnameusage() {
    return "PORT is a device path (anything with a '/'), COMn for /dev/ttyS(n-1), or a\n"
           "name under /dev (ttyUSB0).";
}

bool terminalutf8() {
    const char* cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

bool stderrterminal() { return isatty(2); }

void rawstdout() {}

void catchstopsignals(void (*onstop)(int)) {
    // The flags stay zero, so without SA_RESTART a blocked read returns EINTR and its caller can
    // check the flag.
    struct sigaction sa {};
    sa.sa_handler = onstop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

int enterdirectory(const char* dir) { return chdir(dir) == 0 ? 0 : errno; }

std::string ptyslavepath(int slave) {
    const char* name = ttyname(slave);
    return name ? name : "";
}

void ptymasterready(int master) {
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
}

int makesymlink(const char* target, const char* link) {
    struct stat st {};
    if (lstat(link, &st) == 0 && !S_ISLNK(st.st_mode)) return -1;
    // Built under a side name, then renamed over the old link in one step: symlink itself fails
    // with EEXIST on a taken name.
    std::string tmp = std::string(link) + ".lumi-peer-new";
    unlink(tmp.c_str());
    if (symlink(target, tmp.c_str()) != 0 || rename(tmp.c_str(), link) != 0) {
        // Kept first, since unlink may overwrite errno.
        int e = errno;
        unlink(tmp.c_str());
        return e;
    }
    return 0;
}

void removesymlink(const char* link, const char* target) {
    char got[4096];
    ssize_t n = readlink(link, got, sizeof got - 1);
    // readlink adds no NUL; n is the length.
    if (n > 0 && std::string(got, size_t(n)) == target) unlink(link);
}
