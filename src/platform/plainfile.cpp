#include "platform/plainfile.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool pathfits(const char* path) { return path && std::strlen(path) < pathcapacity; }

int openplainread(const char* path, plainopen* why) {
    plainopen dummy;
    if (!why) why = &dummy;
    if (!pathfits(path)) {
        *why = plainopen::toolong;
        return -1;
    }
    // O_NONBLOCK: a pipe without a writer opens at once instead of waiting;
    // O_NOCTTY: a terminal named here never becomes ours.
    int fd;
    do fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *why = plainkind(path) == plainopen::notregular ? plainopen::notregular : plainopen::failed;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *why = plainopen::notregular;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *why = plainopen::ok;
    return fd;
}

plainopen plainkind(const char* path) {
    if (!pathfits(path)) return plainopen::toolong;
    struct stat st;
    if (::stat(path, &st) != 0) return plainopen::failed;
    return S_ISREG(st.st_mode) ? plainopen::ok : plainopen::notregular;
}

long readplain(int fd, void* buf, size_t n) {
    size_t got = 0;
    char* p = static_cast<char*>(buf);
    while (got < n) {
        ssize_t k = ::read(fd, p + got, n - got);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return got ? long(got) : -1;
        if (k == 0) break;
        got += size_t(k);
    }
    return long(got);
}

void closeplain(int fd) {
    if (fd >= 0) ::close(fd);
}

norename renamenoreplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return norename::ok;
    if (errno == EEXIST) return norename::exists;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return norename::failed;
    // A file system without the exclusive rename: a hard link is exclusive
    // too, and the temporary name goes once the link stands.
    if (::link(from, to) != 0) return errno == EEXIST ? norename::exists : norename::failed;
    ::unlink(from);
    return norename::ok;
}
