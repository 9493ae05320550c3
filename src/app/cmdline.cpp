/*
 * Turns the argument vector into a commandline record and holds the usage text. A first pass looks
 * just for help, version and list, so these win even when other arguments are wrong. The second
 * pass reads options, line flags and at most two plain words, the port and its rate. An error sets
 * what to bad with a message and ends the parsing, so the caller must look at what before using
 * the rest.
 */
#include "app/cmdline.h"
#include "serial/connection.h"
#include <cstring>

namespace {
// A lone "-" and an empty string are not options and so count as plain words.
bool isoption(const char* a) { return a[0] == '-' && a[1] != 0; }

// A line flag at argv[*i] ("--parity even" or "--parity=even"): false when
// a is none. Otherwise true, with the value read into *o, or *problem set.
bool lineflagat(int argc, const char* const* argv, int* i, lineoptions* o, std::string* problem) {
    const char* a = argv[*i];
    if (std::strncmp(a, "--", 2) != 0) return false;
    const char* name = a + 2;
    const char* eq = std::strchr(name, '=');
    lineflag f;
    if (!findlineflag(name, eq ? size_t(eq - name) : std::strlen(name), &f)) return false;
    std::string flag = std::string("--") + lineflagname(f);
    // A value in its own argument advances the caller's index, so the caller's loop does not read
    // it again as a word. "--parity=" gives an empty value, which readlinevalue judges, while
    // "--parity" as the last argument gives null and is reported as missing.
    const char* value = eq ? eq + 1 : (*i + 1 < argc ? argv[++*i] : nullptr);
    if (!value) {
        *problem = flag + " 后面缺少值";
        // True here means the flag was recognised; the caller tells failure by problem not being
        // empty.
        return true;
    }
    std::string why;
    if (!readlinevalue(f, value, o, &why)) *problem = flag + " 的值不对：" + value + "（" + why + "）";
    return true;
}
} // namespace

commandline parsecommandline(int argc, const char* const* argv) {
    commandline c;
    // Option values are not skipped in this pass: "--log --help" asks for help and does not name a
    // log file.
    for (int i = 0; i < argc; i++) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--")) break;
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            c.what = commandline::help;
            return c;
        }
        // Version replaces an earlier list, and list never replaces version, so the two may come
        // in either order.
        if ((!std::strcmp(a, "--version") || !std::strcmp(a, "-V")) && c.what != commandline::help)
            c.what = commandline::version;
        if (!std::strcmp(a, "--list") && c.what == commandline::run) c.what = commandline::list;
    }
    if (c.what == commandline::version || c.what == commandline::list) return c;
    const char* words[2] = {nullptr, nullptr};
    int count = 0;
    bool options = true;
    for (int i = 0; i < argc; i++) {
        const char* a = argv[i];
        // The first "--" is dropped and turns options off; after it "-x" is a plain word, and so
        // is a second "--".
        if (options && !std::strcmp(a, "--")) {
            options = false;
            continue;
        }
        if (options && !std::strcmp(a, "--timestamps")) {
            c.options.timestamps = true;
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
            // Both accepted forms have five characters before this point, so a[5] is either '=' or
            // the terminating zero. "--logfile" matches neither form and ends up as an unknown
            // option.
            const char* path = a[5] == '=' ? a + 6 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!path || !*path) {
                c.what = commandline::bad;
                c.problem = "--log 后面缺少文件名";
                return c;
            }
            c.options.logpath = path;
            continue;
        }
        if (options) {
            std::string problem;
            if (lineflagat(argc, argv, &i, &c.line, &problem)) {
                if (!problem.empty()) {
                    c.what = commandline::bad;
                    c.problem = problem;
                    return c;
                }
                continue;
            }
        }
        // This must stay after the tests for known options, since it refuses whatever else begins
        // with '-'.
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
    // Conflicts are checked after the loop because the flags involved can come in either order.
    std::string conflict = lineconflict(c.line);
    if (!conflict.empty()) {
        c.what = commandline::bad;
        c.problem = conflict;
        return c;
    }
    // Without a port the action stays run, port is empty and baud 0, and the options and line
    // settings already read are kept.
    if (count == 0) return c;
    c.port = words[0];
    // The default stands when one word was given; a second word goes through readrate, so "ttyUSB0
    // 9600" ends with 9600.
    c.baud = commanddefaultbaud;
    if (count == 2 && !readrate(words[1], &c.baud)) {
        c.what = commandline::bad;
        c.problem = std::string("波特率不对：") + words[1];
        return c;
    }
    // An explicit empty argument counts as a word, but an empty port in the record means none was
    // given, so it is refused here.
    if (c.port.empty()) {
        c.what = commandline::bad;
        c.problem = "串口名为空";
    }
    return c;
}

std::string usagetext() {
    // Nothing ties this text to the parser: a new option or a changed default, such as the 115200
    // that the code takes from commanddefaultbaud, must be edited here too.
    return "用法：lumi [串口 [波特率]] [选项...]\n"
           "      lumi --help | --version | --list\n"
           "\n"
           "给出串口时，lumi 启动后立即以该波特率（默认 115200）连接它，\n"
           "之后每次按“连接”都用它，不读 lumi.txt。\n"
           "不给串口时，每次按“连接”读当前目录下的 lumi.txt（串口名和波特率）。\n"
           "串口：/dev/ttyUSB0、/dev/serial/by-id/... 这样的路径，\n"
           "      COM1（即 /dev/ttyS0）或 ttyUSB0（即 /dev/ttyUSB0）这样的名字。\n"
           "\n"
           "  --log 文件     把接收到的每个字节原样追加到文件\n"
           "  --timestamps   每个接收行前加上时间 [时:分:秒.毫秒]\n"
           "  --hex          接收的字节显示为十六进制\n"
           "  --hex-send     按回车时把输入的十六进制当作字节发送\n"
           "  --databits N   数据位：5、6、7 或 8（默认 8）\n"
           "  --parity P     校验：none、odd、even、mark 或 space（默认 none）\n"
           "  --stopbits N   停止位：1 或 2（默认 1）\n"
           "  --flow F       流控：none、rtscts 或 xonxoff（默认 none）\n"
           "  --dtr on|off   连接后 DTR 的电平（默认不动）\n"
           "  --rts on|off   连接后 RTS 的电平（默认不动；rtscts 时由驱动控制）\n"
           "  --eol E        回车发送的行尾：crlf、cr、lf 或 none（默认 crlf）\n"
           "  --reset R      菜单“复位目标板”拉的线：dtr、rts、dtr-rts、esp32 或\n"
           "                 esp32-boot，可加 :毫秒（默认 dtr:100），例如 --reset esp32:200\n"
           "  --list         列出本机的串口和它们是什么设备后退出\n"
           "  -h, --help     显示本说明后退出\n"
           "  -V, --version  显示版本后退出\n"
           "\n"
           "lumi.txt 里串口名和波特率后面也可以写：8N1、7E2 这样的数据位/校验/停止位，\n"
           "rtscts、xonxoff、dtr=on|off、rts=on|off、eol=crlf|cr|lf|none、reset=dtr:100。\n"
           "\n"
           "还接受 GTK 自己的选项，例如 --display。\n";
}
