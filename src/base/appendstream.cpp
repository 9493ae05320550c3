#include "base/appendstream.h"
#include <cerrno>

// A stdio stream, so that the flush of every stream when the window closes
// (the process then ends at once) also writes out the log's last bytes.
struct appendfile {
    std::FILE* stream;
};

appendfile* appendonstream(std::FILE* s) {
    std::setvbuf(s, nullptr, _IOFBF, appendbuffer);
    return new appendfile{s};
}

std::FILE* appendstreamof(appendfile* f) { return f->stream; }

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
