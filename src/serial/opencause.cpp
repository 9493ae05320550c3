/*
 * Picks a fixed phrase by fault kind; only a missing device and a refused rate build theirs from
 * the arguments.
 */
#include "serial/opencause.h"
#include "base/textconv.h"
#include <cstdio>

std::string opencause(portfault fault, int baud, const std::vector<std::string>& ports) {
    switch (fault) {
    case portfault::missing: {
        if (ports.empty()) return "（设备不存在，没有找到串口设备）";
        std::string text = "（设备不存在）可用串口：";
        for (size_t i = 0; i < ports.size(); i++) {
            if (i) text += ' ';
            // Paths arrive as UTF-8; unconverted, they would mix two encodings in one GBK message.
            text += utf8togbk(ports[i]);
        }
        return text;
    }
    case portfault::denied: return "（没有权限：把用户加入 dialout 组后重新登录）";
    case portfault::busy: return "（串口被其他程序占用）";
    case portfault::notserial: return "（不是串口设备）";
    case portfault::badrate: {
        char text[48];
        // Even an 11-character int such as -2147483648 fits beside the fixed text.
        std::snprintf(text, sizeof text, "（不支持波特率%d）", baud);
        return text;
    }
    case portfault::other: break;
    }
    return "";
}
