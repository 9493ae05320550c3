/*
 * Opens a path for appending in stages: a Win32 handle, a C descriptor over it, a stdio stream
 * over that, and last the appendfile. A failure at any stage closes what is open, sets *err and
 * answers null.
 */
#include "base/appendstream.h"
#include "base/plainfile.h"
#include "platform/win32/winerr.h"
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>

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
    // Checks the handle itself, as the path may name something else since plainkind looked.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        *err = notregularfile;
        return nullptr;
    }
    int fd = _open_osfhandle(intptr_t(h), _O_WRONLY | _O_APPEND | _O_BINARY);
    std::FILE* s = fd < 0 ? nullptr : _fdopen(fd, "ab");
    if (!s) {
        *err = errno ? errno : EIO;
        // Once _open_osfhandle succeeds the descriptor owns h, so _close releases both; before
        // that, h must be closed directly.
        if (fd >= 0) _close(fd);
        else CloseHandle(h);
        return nullptr;
    }
    return appendonstream(s);
}

// The file is opened without FILE_SHARE_DELETE: while lumi holds it, neither
// it nor its folder can be removed.
bool appendnamed(appendfile*) { return true; }
