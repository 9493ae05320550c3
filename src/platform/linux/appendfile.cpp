#include "base/appendstream.h"
#include "base/plainfile.h"
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

appendfile* openappend(const char* path, int* err) {
    if (!pathfits(path)) {
        *err = ENAMETOOLONG;
        return nullptr;
    }
    int fd;
    do fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A FIFO without a reader answers ENXIO to a non-blocking open.
        *err = plainkind(path) == plainopen::notregular ? notregularfile : errno;
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *err = notregularfile;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* s = ::fdopen(fd, "ab");
    if (!s) {
        *err = errno;
        ::close(fd);
        return nullptr;
    }
    return appendonstream(s);
}

bool appendnamed(appendfile* f) {
    struct stat st;
    // No link left: the file was removed, or its folder was (which removes
    // the name with it).
    return ::fstat(::fileno(appendstreamof(f)), &st) != 0 || st.st_nlink > 0;
}
