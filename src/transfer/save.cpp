#include "transfer/save.h"
#include "platform/plainfile.h"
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

std::string numberedname(const std::string& name, int n) {
    if (n <= 0) return name;
    // A leading full stop starts a hidden name, not an extension.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) dot = name.size();
    return name.substr(0, dot) + "(" + std::to_string(n) + ")" + name.substr(dot);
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

saveresult savereceived(std::string& name, const uint8_t* data, size_t n, int64_t atime, int64_t mtime,
                        bool (*fits)(const std::string&)) {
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

    // The name the peer chose, else the fallback; either one only where no
    // file stands yet: a received file never replaces one.
    for (const std::string& base : {name, fallbackname(name)}) {
        if (!usablename(base)) continue;
        for (int n = 0; n <= maxnumbered; n++) {
            std::string candidate = numberedname(base, n);
            if (fits && !fits(candidate)) break;
            norename r = renamenoreplace(temp.c_str(), candidate.c_str());
            if (r == norename::ok) {
                name = candidate;
                return saveresult::ok;
            }
            if (r == norename::failed) break;
        }
    }
    unlink(temp.c_str());
    return saveresult::openfailed;
}
