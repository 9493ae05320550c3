#include "base/appendfile.h"
#include "base/plainfile.h"
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A stdio stream, so that the flush of every stream when the window closes
// (the process then ends at once) also writes out the log's last bytes.
struct appendfile {
    std::FILE* stream;
};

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
    std::setvbuf(s, nullptr, _IOFBF, appendbuffer);
    return new appendfile{s};
}

bool appendbytes(appendfile* f, const void* p, size_t n, int* err) {
    errno = 0;
    if (std::fwrite(p, 1, n, f->stream) == n) return true;
    *err = errno ? errno : EIO;
    return false;
}

bool flushappend(appendfile* f, int* err) {
    errno = 0;
    if (std::fflush(f->stream) == 0) return true;
    *err = errno ? errno : EIO;
    return false;
}

bool closeappend(appendfile* f, int* err) {
    errno = 0;
    bool ok = std::fflush(f->stream) == 0;
    if (!ok) *err = errno ? errno : EIO;
    if (std::fclose(f->stream) != 0 && ok) {
        ok = false;
        *err = errno ? errno : EIO;
    }
    delete f;
    return ok;
}
