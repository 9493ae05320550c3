// Files on Windows. Paths arrive as UTF-8 and reach the system as UTF-16,
// so names in any script work whatever the system code page. Descriptors
// are the C runtime's, made from the Win32 handles.
#include "base/plainfile.h"
#include "platform/win32/winerr.h"
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace {

// Seconds since 1970 as a FILETIME (100 ns since 1601) and back.
constexpr int64_t epochdiff = 11644473600LL;
// Shifts to the 1601 epoch first, then scales to 100 ns units: t = 0 gives 116444736000000000,
// split into high 0x019DB1DE and low 0xD53E8000. A t before 1601 would make the sum negative and
// wrap in the unsigned value.
FILETIME tofiletime(int64_t t) {
    uint64_t v = uint64_t((t + epochdiff) * 10000000LL);
    FILETIME f;
    f.dwLowDateTime = DWORD(v & 0xFFFFFFFFu);
    f.dwHighDateTime = DWORD(v >> 32);
    return f;
}
// Whole seconds are cut while the count is still unsigned and based on 1601, so fractions round
// down on both sides of 1970: half a second before it gives -1, not 0.
int64_t fromfiletime(const FILETIME& f) {
    uint64_t v = uint64_t(f.dwHighDateTime) << 32 | f.dwLowDateTime;
    return int64_t(v / 10000000ULL) - epochdiff;
}

// Call it right after the failed system call, before another call overwrites the last error. It
// returns -1 so that functions giving a descriptor can return it directly; in bool functions
// failwin() == 0 sets errno and yields false.
int failwin() {
    errno = errnofromwin(GetLastError());
    return -1;
}

// Writes all n bytes or fails with errno set; a failure may leave the first part written.
// WriteFile takes a 32-bit count, so 3 GiB go out as three pieces of 1 GiB.
bool writehandle(HANDLE h, const void* buf, size_t n) {
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
        DWORD chunk = n > (1u << 30) ? (1u << 30) : DWORD(n), w = 0;
        if (!WriteFile(h, p, chunk, &w, nullptr)) {
            failwin();
            return false;
        }
        p += w;
        n -= w;
    }
    return true;
}

} // namespace

// Counts UTF-8 bytes, not characters; the strict comparison leaves room for the terminating zero.
bool pathfits(const char* path) { return path && std::strlen(path) < pathcapacity; }

// Judges the name by its attributes without opening it. A null path is answered as toolong, since
// pathfits refuses both.
plainopen plainkind(const char* path) {
    if (!pathfits(path)) return plainopen::toolong;
    std::wstring w = widen(path);
    if (w.empty()) return plainopen::failed;
    DWORD a = GetFileAttributesW(w.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return plainopen::failed;
    if (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return plainopen::notregular;
    return plainopen::ok;
}

// On success the caller owns the descriptor and ends it with closeplain. errno is set to ENOENT
// when plainkind fails and to the system's reason when the open itself does; toolong and
// notregular are told through why alone.
int openplainread(const char* path, plainopen* why) {
    plainopen dummy;
    if (!why) why = &dummy;
    *why = plainkind(path);
    if (*why != plainopen::ok) {
        if (*why == plainopen::failed) errno = ENOENT;
        return -1;
    }
    // Shared with writers and deleters: reading a file never stands in the
    // way of another program.
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *why = plainopen::failed;
        return failwin();
    }
    // A pipe or a console behind the name is not a file.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        *why = plainopen::notregular;
        return -1;
    }
    // From here the descriptor owns the handle, and _close closes both; only when this fails must
    // the handle be closed by hand. Binary mode keeps line ends and Ctrl-Z bytes as they are.
    int fd = _open_osfhandle(intptr_t(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        *why = plainopen::failed;
        return -1;
    }
    return fd;
}

// Reads on until n bytes are there or the file ends, as one _read may give less. An error after
// some bytes returns the count so far; -1 means nothing was read.
long readplain(int fd, void* buf, size_t n) {
    size_t got = 0;
    char* p = static_cast<char*>(buf);
    while (got < n) {
        // _read returns an int, so a piece of at most 1 GiB keeps its count positive.
        size_t want = n - got > (1u << 30) ? (1u << 30) : n - got;
        int k = _read(fd, p + got, unsigned(want));
        if (k < 0) return got ? long(got) : -1;
        if (k == 0) break;
        got += size_t(k);
    }
    return long(got);
}

// Negative descriptors are ignored, so the result of a failed open may be passed in.
void closeplain(int fd) {
    if (fd >= 0) _close(fd);
}

// A taken name is answered as exists with errno left alone; errno is set for other failures only.
// Copying is not allowed either, so a move to another volume fails.
norename renamenoreplace(const char* from, const char* to) {
    // Without MOVEFILE_REPLACE_EXISTING the move refuses a taken name.
    if (MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_WRITE_THROUGH)) return norename::ok;
    DWORD e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return norename::exists;
    errno = errnofromwin(e);
    return norename::failed;
}

// Fills in only device, inode and regular; the rest keeps its defaults. Volume serial and file
// index are built as in fileinfoof, so the two results can be compared to see whether both mean
// the same file. The handle belongs to the process and stays open.
bool errorstreaminfo(fileinfo* info) {
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION bi;
    if (!GetFileInformationByHandle(h, &bi)) return false;
    if (bi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    *info = fileinfo{};
    info->device = bi.dwVolumeSerialNumber;
    info->inode = uint64_t(bi.nFileIndexHigh) << 32 | bi.nFileIndexLow;
    info->regular = true;
    return true;
}

// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory too; without it folders
// would fail here.
bool fileinfoof(const char* path, fileinfo* info) {
    if (!pathfits(path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    // Opened for its attributes only (no access asked), following links.
    HANDLE h = CreateFileW(widen(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        failwin();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION bi;
    bool ok = GetFileInformationByHandle(h, &bi) != 0;
    DWORD type = GetFileType(h);
    if (!ok) failwin();
    CloseHandle(h);
    if (!ok) return false;
    *info = fileinfo{};
    info->device = bi.dwVolumeSerialNumber;
    info->inode = uint64_t(bi.nFileIndexHigh) << 32 | bi.nFileIndexLow;
    info->directory = (bi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info->regular = !info->directory && type == FILE_TYPE_DISK;
    // The POSIX mode a C runtime would give: type and read/write bits.
    info->mode = info->directory ? 0040000u | 0755u : 0100000u | 0644u;
    // A read-only file goes from 0644 to 0444, a directory from 0755 to 0555.
    if (bi.dwFileAttributes & FILE_ATTRIBUTE_READONLY) info->mode &= ~0222u;
    info->links = bi.nNumberOfLinks;
    info->size = int64_t(uint64_t(bi.nFileSizeHigh) << 32 | bi.nFileSizeLow);
    info->atime = fromfiletime(bi.ftLastAccessTime);
    info->mtime = fromfiletime(bi.ftLastWriteTime);
    // This is the creation time, not the status change time that ctime means on POSIX.
    info->ctime = fromfiletime(bi.ftCreationTime);
    return true;
}

// Goes past the C runtime straight to the handle, so no line ends are translated whatever the
// descriptor's mode.
bool writeplain(int fd, const void* buf, size_t n) {
    HANDLE h = HANDLE(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    return writehandle(h, buf, n);
}

namespace {
// Shared by all temporary names of the process; atomic, so two threads draw different numbers,
// while the process id keeps processes apart.
std::atomic<unsigned> serial{0};

// A new file nobody else has, created exclusively; the handle or
// INVALID_HANDLE_VALUE.
HANDLE createnew(const std::wstring& dir, const std::string& stem, std::wstring& name) {
    // With stem ".a.txt.lumi-", process 4120 and serial 0 the name is ".a.txt.lumi-4120-0". Only a
    // taken name leads to another try with the next number; other errors return at once.
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string n = stem;
        n += std::to_string(GetCurrentProcessId());
        n += '-';
        n += std::to_string(serial++);
        name = dir + widen(n.c_str());
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
    }
    return INVALID_HANDLE_VALUE;
}
} // namespace

// The data go into a new file beside the target, which then takes its place, so a failed write
// leaves the old file untouched. The same folder keeps both on one volume, as the swap needs.
bool replacefile(const char* path, const void* data, size_t n) {
    if (!path || !*path || !pathfits(path)) return false;
    std::wstring target = widen(path);
    if (target.empty()) return false;
    DWORD a = GetFileAttributesW(target.c_str());
    bool existed = a != INVALID_FILE_ATTRIBUTES;
    if (existed && (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
        // Zero tells the caller that no system error occurred: the path names a directory or a
        // device.
        errno = 0;
        return false;
    }
    // "logs\a.txt" splits into "logs\" and "a.txt"; without a separator the folder is empty and
    // the temporary file lands in the current one.
    size_t cut = target.find_last_of(L"\\/");
    std::wstring dir = cut == std::wstring::npos ? L"" : target.substr(0, cut + 1);
    std::string base = narrow(cut == std::wstring::npos ? target.c_str() : target.c_str() + cut + 1);
    std::wstring temp;
    std::string stem = ".";
    // The cut keeps the name within the 255 characters a file name may have: 1 + 180 + 6, plus at
    // most 21 for process id, dash and serial, make 208.
    stem += base.substr(0, 180);
    stem += ".lumi-";
    HANDLE h = createnew(dir, stem, temp);
    if (h == INVALID_HANDLE_VALUE) return failwin() == 0;
    bool ok = writehandle(h, data, n);
    // Flushed before the swap, so the target's name does not come to stand for data not yet on
    // disk.
    if (ok && !FlushFileBuffers(h)) ok = failwin() == 0;
    // createnew shares the file with nobody, so it must be closed before it can be replaced, moved
    // or deleted.
    CloseHandle(h);
    // If ReplaceFileW fails, a replacing move is tried, which brings the new file's own attributes
    // instead. A target that appeared since the check above makes the plain move fail.
    if (ok) {
        // ReplaceFile keeps the old file's attributes and permissions.
        if (existed)
            ok = ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                              nullptr, nullptr) ||
                 MoveFileExW(temp.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        else
            ok = MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
        if (!ok) failwin();
    }
    int err = errno;
    if (!ok) DeleteFileW(temp.c_str());
    errno = err;
    return ok;
}

// The file is made in the current folder. tempfailed means none was created; tempbroken means it
// was created and then deleted, with temp already holding its name.
tempresult writetempfile(const void* data, size_t n, int64_t atime, int64_t mtime, std::string* temp) {
    std::wstring name;
    HANDLE h = createnew(L"", ".lumi-receive-", name);
    if (h == INVALID_HANDLE_VALUE) return tempresult::tempfailed;
    *temp = narrow(name.c_str());
    bool written = writehandle(h, data, n) && FlushFileBuffers(h);
    if (written) {
        // After the last write, or the write would move the time again.
        FILETIME at = tofiletime(atime), mt = tofiletime(mtime);
        SetFileTime(h, nullptr, &at, &mt);
    }
    if (!CloseHandle(h)) written = false;
    if (!written) {
        DeleteFileW(name.c_str());
        return tempresult::tempbroken;
    }
    return tempresult::ok;
}

// A null or empty folder means the current one. The caller owns the descriptor and the file; temp
// is set only on success.
int opentempfile(const char* folder, std::string* temp) {
    std::wstring dir;
    if (folder && *folder) {
        dir = widen(folder);
        if (dir.empty()) {
            errno = ENOENT;
            return -1;
        }
        if (dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
    }
    std::wstring name;
    HANDLE h = createnew(dir, ".lumi-receive-", name);
    if (h == INVALID_HANDLE_VALUE) return failwin();
    int fd = _open_osfhandle(intptr_t(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        DeleteFileW(name.c_str());
        errno = EMFILE;
        return -1;
    }
    *temp = narrow(name.c_str());
    return fd;
}

// Closes the descriptor whether or not the flush worked, and leaves the file in place on failure.
// A negative mtime keeps the times as they are.
bool closetempfile(int fd, const char*, int64_t mtime) {
    HANDLE h = HANDLE(_get_osfhandle(fd));
    bool ok = h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
    // Taken before the calls below can change the last error; the first failure is the one
    // reported, and errno is 0 on success.
    int err = ok ? 0 : (h == INVALID_HANDLE_VALUE ? EBADF : errnofromwin(GetLastError()));
    if (ok && mtime >= 0) {
        // After the last write, or the write would move the time again.
        FILETIME t = tofiletime(mtime);
        SetFileTime(h, nullptr, &t, &t);
    }
    if (_close(fd) != 0 && ok) {
        ok = false;
        err = EIO;
    }
    errno = err;
    return ok;
}

// Does not set errno. DeleteFileW refuses a file marked read-only.
bool removefile(const char* path) { return DeleteFileW(widen(path).c_str()) != 0; }
