/*
 * Turns port entries into GBK text and compares device identities. portlisttext takes each name
 * through shown and the rest of its line from portdescription, which gathers the known parts first
 * and joins them afterwards, so an empty field leaves no stray gap. Nothing is kept between calls.
 */
#include "base/portlist.h"
#include "base/textconv.h"
#include <cstdio>

namespace {

// A field as GBK text for a terminal: the strings come from the devices
// themselves (USB descriptors), so control bytes, which could move the
// cursor or change colours, show as '?'.
std::string shown(const std::string& utf8) {
    std::string t = utf8togbk(utf8);
    // Runs after the conversion, on GBK bytes: the second byte of a GBK character is 0x40 or more
    // and never 0x7F, so no character is damaged. The cast keeps bytes from 0x80 up from comparing
    // as negative where char is signed.
    for (char& c : t)
        if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7f) c = '?';
    return t;
}

} // namespace

std::string portdescription(const portentry& p) {
    std::vector<std::string> parts;
    if (!p.description.empty()) {
        parts.push_back(shown(p.description));
    } else if (!p.manufacturer.empty() || !p.product.empty()) {
        // Many adapters repeat the maker in the product string.
        if (p.manufacturer.empty() || p.product.compare(0, p.manufacturer.size(), p.manufacturer) == 0)
            parts.push_back(shown(p.product));
        else if (p.product.empty())
            parts.push_back(shown(p.manufacturer));
        else
            parts.push_back(shown(p.manufacturer + " " + p.product));
    }
    if (p.vendorid || p.productid) {
        char id[16];
        std::snprintf(id, sizeof id, "%04x:%04x", unsigned(p.vendorid), unsigned(p.productid));
        parts.push_back(id);
    }
    if (!p.serial.empty()) parts.push_back("序列号 " + shown(p.serial));
    if (!p.driver.empty()) parts.push_back("驱动 " + shown(p.driver));
    if (!p.stable.empty()) parts.push_back(shown(p.stable));
    std::string t;
    for (const std::string& s : parts) {
        if (!t.empty()) t += "  ";
        t += s;
    }
    return t;
}

bool samedevice(const deviceidentity& a, const deviceidentity& b) {
    if (a.kind.empty() || b.kind.empty()) return true;
    return a.kind == b.kind && a.key == b.key;
}

int portlisttext(const std::vector<portentry>& ports, std::string* text) {
    text->clear();
    if (ports.empty()) {
        *text = "没有找到串口设备\n";
        return 1;
    }
    size_t width = 0;
    std::vector<std::string> names;
    for (const portentry& p : ports) {
        names.push_back(shown(p.name));
        if (names.back().size() > width) width = names.back().size();
    }
    for (size_t i = 0; i < ports.size(); i++) {
        std::string line = names[i];
        std::string what = portdescription(ports[i]);
        // width is the longest name, so the subtraction cannot wrap. With "/dev/ttyUSB0" (12
        // bytes) as the longest, "/dev/ttyS2" (10) gets 12 - 10 + 2 = 4 spaces.
        if (!what.empty()) line += std::string(width - names[i].size() + 2, ' ') + what;
        *text += line + "\n";
    }
    return 0;
}
