#include "base/appendfile.h"
#include "base/plainfile.h"
#include "platform/win32/winerr.h"
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>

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
    if (plainkind(path) == plainopen::notregular) {
        *err = notregularfile;
        return nullptr;
    }
    HANDLE h = CreateFileW(widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *err = errnofromwin(GetLastError());
        return nullptr;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        *err = notregularfile;
        return nullptr;
    }
    int fd = _open_osfhandle(intptr_t(h), _O_WRONLY | _O_APPEND | _O_BINARY);
    std::FILE* s = fd < 0 ? nullptr : _fdopen(fd, "ab");
    if (!s) {
        *err = errno ? errno : EIO;
        if (fd >= 0) _close(fd);
        else CloseHandle(h);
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
