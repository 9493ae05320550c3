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
