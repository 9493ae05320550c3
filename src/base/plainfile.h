// Files that lumi reads and writes for the user (loaded and saved texts, the
// file to send, lumi.txt, received files) are regular files. A named pipe
// would block an open until some writer appears, a device might be anything:
// neither is ever opened in the blocking way, and both are refused.
//
// Paths are the file system's bytes. The longest path the system takes is
// pathcapacity bytes with the terminating NUL; longer ones never reach the
// system (nor are they cut: callers refuse them).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t pathcapacity = 4096;   // Linux PATH_MAX, NUL included

enum class plainopen {
    ok,           // the descriptor is a regular file, open for reading
    failed,       // it does not exist or cannot be opened
    notregular,   // something stands there that is not a regular file
    toolong,      // the path is longer than the system takes
};

// Whether a path fits the system (strlen(path) < pathcapacity).
bool pathfits(const char* path);

// Opens path for reading without waiting on it, and keeps it open only when
// it is a regular file. Answers the descriptor (blocking reads from then on)
// or -1 with *why saying what stood in the way.
int openplainread(const char* path, plainopen* why);

// What stands at path: ok for a regular file, failed for nothing at all (or
// nothing that can be looked at), notregular for a pipe, device, directory...
// A symbolic link is followed.
plainopen plainkind(const char* path);

// Reads up to n bytes, going on after short reads; fewer only at the end of
// the file or on an error (-1 when nothing could be read because of one).
long readplain(int fd, void* buf, size_t n);
void closeplain(int fd);

// Renames from onto to only when nothing stands at to: ok, exists (to is
// taken, nothing changed) or failed.
enum class norename { ok, exists, failed };
norename renamenoreplace(const char* from, const char* to);

// What the system knows of a file, as stat gives it: the fields the file
// transfer's status record carries. Times are seconds since 1970 UTC.
struct fileinfo {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t mode = 0;
    uint64_t links = 0;
    uint32_t uid = 0;
    uint32_t gid = 0;
    uint64_t rdev = 0;
    int64_t size = 0;
    int64_t atime = 0;
    int64_t mtime = 0;
    int64_t ctime = 0;
    bool regular = false;     // a regular file
    bool directory = false;
};
// Fills *info for what stands at path (a symbolic link is followed). True,
// or false with errno saying why.
bool fileinfoof(const char* path, fileinfo* info);

// Fills *info for the file standard error goes to (lumi's message log). False
// when it goes to no regular file (a terminal, a pipe, nowhere).
bool errorstreaminfo(fileinfo* info);

// Writes all n bytes to fd, going on after short writes and interruptions.
// True, or false with errno saying why.
bool writeplain(int fd, const void* buf, size_t n);

// Replaces the regular file at path (or creates it) with n bytes, so that
// at no moment does a broken file stand there: the bytes go to a new file
// beside it, reach the disk, take the old file's permissions (and owner,
// where the system lets us), and are renamed over it. A symbolic link keeps
// pointing at the file it names. True, or false with errno saying why (a
// pipe or device at path is refused without opening it; errno then 0).
bool replacefile(const char* path, const void* data, size_t n);

// A new file in the working directory that nobody else has (created
// exclusively, never through a symbolic link), named ".lumi-receive-...",
// holding n bytes that reached the disk, with the given access and
// modification times. The name goes to *temp. tempfailed: nothing could be
// created; tempbroken: the bytes did not all reach the disk (nothing stays).
enum class tempresult { ok, tempfailed, tempbroken };
tempresult writetempfile(const void* data, size_t n, int64_t atime, int64_t mtime, std::string* temp);

// A received file written piece by piece: a new file that nobody else has
// (created exclusively, never through a symbolic link) in folder ("" for the
// working directory), named ".lumi-receive-...". Answers the descriptor, for
// writeplain, and puts its path into *temp; -1 with errno saying why.
int opentempfile(const char* folder, std::string* temp);
// Ends a file of opentempfile: its bytes reach the disk, it is closed and,
// when mtime >= 0, takes mtime (seconds since 1970 UTC) as its access and
// modification time. False, with errno, when the bytes did not all reach
// the disk; the file stays either way (the caller renames or removes it).
bool closetempfile(int fd, const char* temp, int64_t mtime);

// Removes the file at path; true when it is gone.
bool removefile(const char* path);
