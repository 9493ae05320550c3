/*
 * Turns the name a sender gave into one this file system can hold, and puts finished bytes under
 * it without replacing a file. savereceived writes a temporary file first and hands it to
 * placereceived, which tries numbered names until a rename succeeds. The rename is itself the test
 * for a free name, so no separate existence check can go stale.
 */
#include "transfer/save.h"
#include "base/plainfile.h"
#include "base/textconv.h"
#include <cstring>

bool usablename(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/') return false;
    return true;
}

std::string numberedname(const std::string& name, int n) {
    if (n <= 0) return name;
    // A leading full stop starts a hidden name, not an extension.
    size_t dot = name.rfind('.');
    // Extension left empty, so the number lands at the end: ".profile" with 1 becomes
    // ".profile(1)", while "a.tar.gz" with 2 becomes "a.tar(2).gz".
    if (dot == std::string::npos || dot == 0) dot = name.size();
    return name.substr(0, dot) + "(" + std::to_string(n) + ")" + name.substr(dot);
}

std::string fallbackname(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name == "." || name == "..") return "temp";
    std::string ext = name.substr(dot);
    std::string full = "temp" + ext;
    // The extension comes from the peer too: "x.d/e" would give "temp.d/e", whose slash makes it
    // unusable, so plain "temp" is returned.
    return usablename(full) ? full : "temp";
}

namespace {
// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isutf8(const std::string& s) {
    static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};   // the shortest form's smallest value
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t k = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
        // n - i counts the lead byte as well, so k continuation bytes need k < n - i; this keeps
        // s[i + j] below inside the string.
        if (k == 4 || k >= n - i) return false;   // not a lead byte, or cut off at the end
        uint32_t u = k == 0 ? c : c & (0x3F >> k);
        for (size_t j = 1; j <= k; j++) {
            unsigned char t = static_cast<unsigned char>(s[i + j]);
            if ((t & 0xC0) != 0x80) return false;
            u = u << 6 | (t & 0x3F);
        }
        if (u < least[k] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
        i += k + 1;
    }
    return true;
}
} // namespace

std::string receivedname(const char* raw, size_t n) {
    std::string name(raw, n);
    size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos) name.erase(0, cut + 1);
    if (!isutf8(name)) name = gbktoutf8(name);
    for (char& c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        // A zero byte must be caught by the first test, since strchr would also match its own
        // terminator.
        if (u < 0x20 || u == 0x7F || std::strchr("<>:\"|?*", c)) c = '_';
    }
    return name;
}

saveresult placereceived(const std::string& temp, const std::string& folder, std::string& name,
                         bool (*fits)(const std::string&)) {
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    // The name the peer chose, else the fallback; either one only where no
    // file stands yet: a received file never replaces one.
    for (const std::string& base : {name, fallbackname(name)}) {
        if (!usablename(base)) continue;
        for (int n = 0; n <= maxnumbered; n++) {
            std::string candidate = numberedname(base, n);
            // Higher numbers only lengthen the name, so the fallback is next.
            if (fits && !fits(candidate)) break;
            norename r = renamenoreplace(temp.c_str(), (prefix + candidate).c_str());
            if (r == norename::ok) {
                name = candidate;
                return saveresult::ok;
            }
            // Only a taken name is worth another number; other failures end this base.
            if (r == norename::failed) break;
        }
    }
    removefile(temp.c_str());
    return saveresult::openfailed;
}

saveresult savereceived(std::string& name, const uint8_t* data, size_t n, int64_t atime, int64_t mtime,
                        bool (*fits)(const std::string&)) {
    std::string temp;
    tempresult t = writetempfile(data, n, atime, mtime, &temp);
    if (t == tempresult::tempfailed) return saveresult::openfailed;
    if (t == tempresult::tempbroken) return saveresult::writefailed;
    return placereceived(temp, "", name, fits);
}
