/*
 * Translates between Windows' conventions and the core's: one switch folds many system codes into
 * a few errno values, and two converters carry text between UTF-8 and UTF-16. Each converter calls
 * the system twice, first for the size and then for the text, and keeps no state.
 */
#include "platform/win32/winerr.h"
#include <cerrno>

int errnofromwin(DWORD err) {
    switch (err) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: case ERROR_BAD_NET_NAME: case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED: case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: case ERROR_BUSY: return EBUSY;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY: case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_NOT_READY: case ERROR_DEVICE_NOT_CONNECTED: case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_REMOVED: case ERROR_BAD_UNIT:
        return ENODEV;
    case ERROR_BROKEN_PIPE: case ERROR_NO_DATA: return EPIPE;
    case ERROR_SEM_TIMEOUT: case WAIT_TIMEOUT: return ETIMEDOUT;
    default: return EIO;
    }
}

std::wstring widen(const char* utf8) {
    if (!utf8 || !*utf8) return std::wstring();
    // The length -1 makes the count include the terminating NUL: "COM3" gives n = 5, cut back to 4
    // below. Malformed UTF-8 gives 0 and so an empty result.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, &w[0], n);
    w.resize(size_t(n - 1));
    return w;
}

std::string narrow(const wchar_t* wide, int n) {
    if (!wide || n == 0) return std::string();
    int k = WideCharToMultiByte(CP_UTF8, 0, wide, n, nullptr, 0, nullptr, nullptr);
    if (k <= 0) return std::string();
    std::string s(size_t(k), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, n, &s[0], k, nullptr, nullptr);
    // Only a negative n converts up to and including the NUL; an explicit n adds none, so cutting
    // there would lose a byte of text.
    if (n < 0) s.resize(size_t(k - 1));
    return s;
}
