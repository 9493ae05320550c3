/*
 * Builds the chooser's rows and checks its answer. portrows walks the ports once and notes whether
 * the current one matched; if not, it adds a row in front. chooserproblem stops at the first
 * obstacle, in the order port, rate, line options.
 */
#include "base/portchoice.h"

bool operator==(const portrow& a, const portrow& b) {
    return a.name == b.name && a.description == b.description && a.present == b.present;
}

std::vector<portrow> portrows(const std::vector<portentry>& ports, const std::string& current, bool currentthere) {
    std::vector<portrow> rows;
    bool found = current.empty();
    for (const portentry& p : ports) {
        portrow r;
        r.name = p.name;
        if (!current.empty() && (current == p.name || current == p.stable)) {
            // Keeps the spelling the choice came with: a current by-id link stays that link
            // instead of turning into p.name.
            r.name = current;
            found = true;
        }
        r.description = portdescription(p);
        rows.push_back(r);
    }
    if (!found)
        rows.insert(rows.begin(), currentthere ? portrow{current, "（不在设备列表中）", true}
                                               : portrow{current, "（设备不存在）", false});
    return rows;
}

std::string chooserproblem(const std::string& port, const char* rate, const lineoptions& line, int32_t* baud) {
    if (port.empty()) return "请选择一个串口";
    if (!readrate(rate, baud)) return "波特率应为 1 到 2147483647 的整数";
    // Needs the rate readrate has just stored in *baud.
    if (!linevalid({*baud, line.line.bytesize, line.line.parity, line.line.stopbits, line.line.flow}))
        return "数据位、校验、停止位或流控不对";
    // The chooser shows no reset: a reset on RTS with rtscts is dropped at
    // connect, with its own message.
    lineoptions shown = line;
    shown.reset = resetchoice();
    return lineconflict(shown);
}
