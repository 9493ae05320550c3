#include "app/cmdline.h"
#include "serial/connection.h"
#include <cstring>

namespace {
bool isoption(const char* a) { return a[0] == '-' && a[1] != 0; }

bool parsebaud(const char* s, int32_t* baud) {
    if (!*s || std::strspn(s, "0123456789") != std::strlen(s)) return false;
    int64_t v = 0;
    for (; *s; s++) {
        v = v * 10 + (*s - '0');
        if (v > INT32_MAX) return false;
    }
    if (v < 1) return false;
    *baud = int32_t(v);
    return true;
}
} // namespace

commandline parsecommandline(int argc, const char* const* argv) {
    commandline c;
    for (int i = 0; i < argc; i++) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--")) break;
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            c.what = commandline::help;
            return c;
        }
        if ((!std::strcmp(a, "--version") || !std::strcmp(a, "-V")) && c.what != commandline::help)
            c.what = commandline::version;
    }
    if (c.what == commandline::version) return c;
    const char* words[2] = {nullptr, nullptr};
    int count = 0;
    bool options = true;
    for (int i = 0; i < argc; i++) {
        const char* a = argv[i];
        if (options && !std::strcmp(a, "--")) {
            options = false;
            continue;
        }
        if (options && !std::strcmp(a, "--timestamps")) {
            c.options.timestamps = true;
            continue;
        }
        if (options && (!std::strcmp(a, "--timestamp-format") || !std::strncmp(a, "--timestamp-format=", 19))) {
            const char* form = a[18] == '=' ? a + 19 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!form || !stampformnamed(form, &c.options.timestampform)) {
                c.what = commandline::bad;
                c.problem = "--timestamp-format 后面要跟 time、delta 或 elapsed";
                return c;
            }
            c.options.timestamps = true;
            continue;
        }
        if (options && !std::strcmp(a, "--raw")) {
            c.options.raw = true;
            continue;
        }
        if (options && !std::strcmp(a, "--hex")) {
            c.options.hex = true;
            continue;
        }
        if (options && !std::strcmp(a, "--hex-send")) {
            c.options.hexsend = true;
            continue;
        }
        if (options && (!std::strcmp(a, "--log") || !std::strncmp(a, "--log=", 6))) {
            const char* path = a[5] == '=' ? a + 6 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!path || !*path) {
                c.what = commandline::bad;
                c.problem = "--log 后面缺少文件名";
                return c;
            }
            c.options.logpath = path;
            continue;
        }
        if (options && isoption(a)) {
            c.what = commandline::bad;
            c.problem = std::string("未知选项：") + a;
            return c;
        }
        if (count == 2) {
            c.what = commandline::bad;
            c.problem = std::string("多余的参数：") + a;
            return c;
        }
        words[count++] = a;
    }
    if (count == 0) return c;
    c.port = words[0];
    c.baud = commanddefaultbaud;
    if (count == 2 && !parsebaud(words[1], &c.baud)) {
        c.what = commandline::bad;
        c.problem = std::string("波特率不对：") + words[1];
        return c;
    }
    if (c.port.empty()) {
        c.what = commandline::bad;
        c.problem = "串口名为空";
    }
    return c;
}

std::string usagetext() {
    return "用法：lumi [串口 [波特率]] [选项...]\n"
           "      lumi --help | --version\n"
           "\n"
           "给出串口时，lumi 启动后立即以该波特率（默认 115200）连接它，\n"
           "之后每次按“连接”都用它，不读 lumi.txt。\n"
           "不给串口时，每次按“连接”读当前目录下的 lumi.txt（串口名和波特率）。\n"
           "串口：/dev/ttyUSB0、/dev/serial/by-id/... 这样的路径，\n"
           "      COM1（即 /dev/ttyS0）或 ttyUSB0（即 /dev/ttyUSB0）这样的名字。\n"
           "\n"
           "  --log 文件     把接收到的每个字节原样追加到文件\n"
           "  --timestamps   每个接收行前加上时间 [时:分:秒.毫秒]\n"
           "  --timestamp-format time|delta|elapsed\n"
           "                 时间戳的形式：时刻、距上一行的秒数 [+0.012]、\n"
           "                 距连接的秒数 [12.345]（并打开时间戳）\n"
           "  --raw          不解释接收文本里的转义序列（颜色），原样显示\n"
           "  --hex          接收的字节显示为十六进制\n"
           "  --hex-send     按回车时把输入的十六进制当作字节发送\n"
           "  -h, --help     显示本说明后退出\n"
           "  -V, --version  显示版本后退出\n"
           "\n"
           "还接受 GTK 自己的选项，例如 --display。\n";
}
