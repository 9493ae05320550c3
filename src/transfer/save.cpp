#include "transfer/save.h"
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool usablename(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/') return false;
    return true;
}

std::string fallbackname(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name == "." || name == "..") return "temp";
    std::string ext = name.substr(dot);
    std::string full = "temp" + ext;
    return usablename(full) ? full : "temp";
}

namespace {

std::atomic<unsigned> tempcounter{0};

// A new file in the working directory that nobody else has: O_EXCL refuses
// an existing name, including a symbolic link planted there.
int createtemp(std::string& path) {
    for (int tries = 0; tries < 100; tries++) {
        char buf[64];
        std::snprintf(buf, sizeof buf, ".lumi-receive-%d-%u.part", int(getpid()), tempcounter++);
        int fd = open(buf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            path = buf;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

bool writeall(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += k;
        n -= size_t(k);
    }
    return true;
}

} // namespace

saveresult savereceived(std::string& name, const uint8_t* data, size_t n, int64_t atime, int64_t mtime) {
    std::string temp;
    int fd = createtemp(temp);
    if (fd < 0) return saveresult::openfailed;
    bool written = writeall(fd, data, n) && fsync(fd) == 0;
    if (close(fd) != 0) written = false;
    if (!written) {
        unlink(temp.c_str());
        return saveresult::writefailed;
    }
    struct timespec times[2] = {};
    times[0].tv_sec = time_t(atime);
    times[1].tv_sec = time_t(mtime);
    utimensat(AT_FDCWD, temp.c_str(), times, AT_SYMLINK_NOFOLLOW);

    if (usablename(name) && rename(temp.c_str(), name.c_str()) == 0) return saveresult::ok;
    std::string fallback = fallbackname(name);
    if (rename(temp.c_str(), fallback.c_str()) == 0) {
        name = fallback;
        return saveresult::ok;
    }
    unlink(temp.c_str());
    return saveresult::openfailed;
}
