#include "base/plainfile.h"
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Bytes of the target's name kept in its temporary sibling's name, so that
// the sibling stays within the 255 bytes a name may have.
constexpr size_t tempnamekeep = 180;
} // namespace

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

bool fileinfoof(const char* path, fileinfo* info) {
    struct stat st {};
    if (!pathfits(path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (::stat(path, &st) != 0) return false;
    *info = fileinfo{.device = uint64_t(st.st_dev), .inode = uint64_t(st.st_ino), .mode = uint32_t(st.st_mode),
                     .links = uint64_t(st.st_nlink), .uid = uint32_t(st.st_uid), .gid = uint32_t(st.st_gid),
                     .rdev = uint64_t(st.st_rdev), .size = int64_t(st.st_size), .atime = int64_t(st.st_atime),
                     .mtime = int64_t(st.st_mtime), .ctime = int64_t(st.st_ctime),
                     .regular = S_ISREG(st.st_mode), .directory = S_ISDIR(st.st_mode)};
    return true;
}

bool errorstreaminfo(fileinfo* info) {
    struct stat st {};
    if (::fstat(STDERR_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *info = fileinfo{};
    info->device = uint64_t(st.st_dev);
    info->inode = uint64_t(st.st_ino);
    info->regular = true;
    return true;
}

bool writeplain(int fd, const void* buf, size_t n) {
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

bool replacefile(const char* path, const void* data, size_t n) {
    if (!path || !*path || !pathfits(path)) return false;
    std::string target = path;
    struct stat st;
    bool existed = ::stat(path, &st) == 0;
    // Only a regular file is written: a pipe or a device is never opened.
    if (existed && !S_ISREG(st.st_mode)) return false;
    if (existed) {
        // A link keeps pointing at the file: replace the file it names.
        if (char* real = ::realpath(path, nullptr)) {
            target = real;
            std::free(real);
        }
    }
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary file is named relative to the folder, so a target near
    // the longest path the system takes still has room for it.
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return false;
    static std::atomic<unsigned> serial{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        // Beside the target, so the rename stays within one file system; the
        // name stays short enough for any directory.
        temp = "." + base.substr(0, tempnamekeep) + ".lumi-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
        fd = ::openat(d, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        ::close(d);
        return false;
    }
    bool ok = writeplain(fd, data, n);
    if (ok && existed) {
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
        // Another owner's file keeps its owner where we may set it; where we
        // may not, the new file is ours, as any editor's save would make it.
        [[maybe_unused]] int kept = ::fchown(fd, st.st_uid, st.st_gid);
    }
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::renameat(d, temp.c_str(), d, base.c_str()) == 0;
    int err = errno;   // the cause the user is shown, not the clean-up's
    if (!ok) ::unlinkat(d, temp.c_str(), 0);
    else ::fsync(d);
    ::close(d);
    errno = err;
    return ok;
}

namespace {
std::atomic<unsigned> tempcounter{0};

// A new file in folder ("" the working directory) that nobody else has:
// O_EXCL refuses an existing name, including a symbolic link planted there.
int createtemp(std::string& path, const char* folder = "") {
    std::string prefix = folder && *folder ? std::string(folder) + "/" : std::string();
    for (int tries = 0; tries < 100; tries++) {
        char buf[64];
        std::snprintf(buf, sizeof buf, ".lumi-receive-%d-%u.part", int(getpid()), tempcounter++);
        std::string name = prefix + buf;
        if (!pathfits(name.c_str())) {
            errno = ENAMETOOLONG;
            return -1;
        }
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            path = name;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}
} // namespace

int opentempfile(const char* folder, std::string* temp) { return createtemp(*temp, folder); }

bool closetempfile(int fd, const char* temp, int64_t mtime) {
    bool ok = fsync(fd) == 0;
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && mtime >= 0) {
        struct timespec times[2] = {};
        times[0].tv_sec = time_t(mtime);
        times[1].tv_sec = time_t(mtime);
        utimensat(AT_FDCWD, temp, times, AT_SYMLINK_NOFOLLOW);
    }
    errno = err;
    return ok;
}

tempresult writetempfile(const void* data, size_t n, int64_t atime, int64_t mtime, std::string* temp) {
    int fd = createtemp(*temp);
    if (fd < 0) return tempresult::tempfailed;
    bool written = writeplain(fd, data, n) && fsync(fd) == 0;
    if (close(fd) != 0) written = false;
    if (!written) {
        unlink(temp->c_str());
        return tempresult::tempbroken;
    }
    struct timespec times[2] = {};
    times[0].tv_sec = time_t(atime);
    times[1].tv_sec = time_t(mtime);
    utimensat(AT_FDCWD, temp->c_str(), times, AT_SYMLINK_NOFOLLOW);
    return tempresult::ok;
}

bool removefile(const char* path) { return ::unlink(path) == 0; }
