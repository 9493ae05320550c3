#include "platform/oserror.h"
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace {

struct cause {
    int err;
    const char* text;
};

const cause causes[] = {
    {ENOTCONN, "串口未连接"},
    {EACCES, "没有权限"},
    {EPERM, "没有权限"},
    {ENOSPC, "磁盘已满"},
    {EDQUOT, "磁盘配额已满"},
    {ENOENT, "文件不存在"},
    {ENOTDIR, "路径不存在"},
    {EISDIR, "这是一个文件夹"},
    {EROFS, "只读的文件系统"},
    {ENAMETOOLONG, "文件名太长"},
    {EFBIG, "文件太大"},
    {EMFILE, "打开的文件太多"},
    {ENFILE, "打开的文件太多"},
    {ENOMEM, "内存不足"},
    {EIO, "输入输出错误"},
    {EBUSY, "设备正忙"},
    {ENODEV, "设备不存在"},
    {ENXIO, "设备不存在"},
    {ETIMEDOUT, "对方长时间不接收"},
    {EPIPE, "连接已断开"},
    {ELOOP, "符号链接太多层"},
};

constexpr size_t fallbackcapacity = 256;   // bytes of a converted system text, NUL included

} // namespace

const char* oserrortext(int err) {
    for (const cause& c : causes)
        if (c.err == err) return c.text;
    thread_local char out[fallbackcapacity];
    char buf[fallbackcapacity];
    // The GNU strerror_r answers a pointer, not always into buf.
    const char* sys = strerror_r(err, buf, sizeof buf);
    // The system speaks the locale's encoding, UTF-8 on any current desktop
    // (plain ASCII in the C locale, which UTF-8 covers).
    size_t o = 0;
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd != iconv_t(-1)) {
        char* ip = const_cast<char*>(sys);
        size_t il = std::strlen(sys);
        char* op = out;
        size_t ol = sizeof out - 1;
        while (il > 0 && ol > 0) {
            if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1)) break;
            if (errno != EILSEQ && errno != EINVAL) break;
            // A character GBK lacks, or a broken sequence: one '?' for its first byte.
            *op++ = '?';
            ol--;
            ip++;
            il--;
            while (il > 0 && (uint8_t(*ip) & 0xC0) == 0x80) ip++, il--;
        }
        o = size_t(op - out);
        iconv_close(cd);
    } else {
        for (; sys[o] && uint8_t(sys[o]) < 0x80 && o < sizeof out - 1; o++) out[o] = sys[o];
    }
    out[o] = 0;
    return out;
}
