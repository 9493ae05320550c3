/*
 * Appends received bytes to a file and holds write errors back until a caller can show them. take
 * only writes and records a failure; tick and flush both go through settle, which checks the
 * file's name, flushes, and on failure closes the log and returns the text. One mutex guards the
 * state these calls share.
 */
#include "options/capturelog.h"
#include "base/appendfile.h"
#include "base/oserror.h"
#include "base/clock.h"
#include "base/plainfile.h"
#include "base/textconv.h"
#include <cctype>

capturelog::~capturelog() {
    std::string why;
    close(&why);
}

// Reads name without locking, so callers hold the lock already; calling path() here would lock the
// same mutex twice.
std::string capturelog::failuretext(const char* what, int err) {
    std::string t = what;
    t += shownname(name);
    t += "失败：";
    t += err == notregularfile ? "不是普通文件"
         : err == filegone     ? "文件或它所在的文件夹已被删除"
                               : oserrortext(err);
    return t;
}

std::string timedlogname(int64_t now) {
    std::string digits;
    for (char c : localdatetime(now))
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    // Eight digits of date and six of time; any other count would make the substr split wrong.
    if (digits.size() != 14) return "lumi-capture.log";
    return "lumi-" + digits.substr(0, 8) + "-" + digits.substr(8) + ".log";
}

bool capturelog::open(const char* path, std::string* why) {
    std::string ignored;
    // Must come before the lock below, since close takes the same non-recursive mutex.
    close(&ignored);
    std::lock_guard<std::mutex> g(lock);
    name = path;
    fileinfo errorfile, here;
    if (errorstreaminfo(&errorfile) && fileinfoof(path, &here) && here.device == errorfile.device &&
        here.inode == errorfile.inode) {
        *why = "打开接收记录" + shownname(name) + "失败：消息记录（标准错误输出）正写入这个文件";
        return false;
    }
    int err = 0;
    appendfile* f = openappend(path, &err);
    if (!f) {
        *why = failuretext("打开接收记录", err);
        return false;
    }
    file = f;
    pending = false;
    failure = 0;
    lastflush = 0;
    lastnamecheck = 0;
    return true;
}

bool capturelog::close(std::string* why) {
    std::lock_guard<std::mutex> g(lock);
    if (!file) return true;
    int err = 0;
    bool ok = closeappend(file, &err);
    file = nullptr;
    pending = false;
    if (!ok) *why = failuretext("写接收记录", err);
    return ok;
}

bool capturelog::isopen() {
    std::lock_guard<std::mutex> g(lock);
    return file != nullptr;
}

std::string capturelog::path() {
    std::lock_guard<std::mutex> g(lock);
    return name;
}

void capturelog::take(const char* p, int32_t n) {
    std::lock_guard<std::mutex> g(lock);
    if (!file || n <= 0) return;
    int err = 0;
    // A later successful write leaves failure set, so settle still sees it.
    if (!appendbytes(file, p, size_t(n), &err)) failure = err;
    pending = true;
}

bool capturelog::tick(int64_t nowms, std::string* why) { return settle(false, nowms, why); }

bool capturelog::flush(std::string* why) { return settle(true, 0, why); }

bool capturelog::settle(bool now, int64_t nowms, std::string* why) {
    std::lock_guard<std::mutex> g(lock);
    if (!file) return true;
    // With now set, nowms is flush's placeholder 0, so neither timestamp is updated from it.
    if (!failure && (now || nowms - lastnamecheck >= logflushms)) {
        if (!now) lastnamecheck = nowms;
        if (!appendnamed(file)) failure = filegone;
    }
    if (!failure && pending && (now || nowms - lastflush >= logflushms)) {
        int err = 0;
        if (!flushappend(file, &err)) failure = err;
        pending = false;
        if (!now) lastflush = nowms;
    }
    if (!failure) return true;
    *why = failuretext("写接收记录", failure);
    // The close's own error is dropped; why already holds the earlier cause.
    int err = 0;
    closeappend(file, &err);
    file = nullptr;
    failure = 0;
    return false;
}
