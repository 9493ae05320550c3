#include "base/oserror.h"
#include <cerrno>
#include <cstdint>
#include <cstring>
#include "base/textconv.h"
#include <string>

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
#ifdef EDQUOT
    {EDQUOT, "磁盘配额已满"},
#endif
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
    // The serial layer's answer for a control the device has not (DTR/RTS
    // or a break on a pseudo-terminal); the C libraries' own text for it is
    // "Unknown error" on Windows.
    {ENOTSUP, "该串口不支持这项操作"},
};

constexpr size_t fallbackcapacity = 256;   // bytes of a converted system text, NUL included

} // namespace

const char* oserrortext(int err) {
    for (const cause& c : causes)
        if (c.err == err) return c.text;
    thread_local char out[fallbackcapacity];
    // The system speaks the locale's encoding, UTF-8 on any current desktop
    // (plain ASCII in the C locale, which UTF-8 covers).
    std::string text = utf8togbk(systemerror(err));
    size_t o = text.size() < sizeof out - 1 ? text.size() : sizeof out - 1;
    std::memcpy(out, text.data(), o);
    out[o] = 0;
    return out;
}
