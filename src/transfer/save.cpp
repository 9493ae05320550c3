#include "transfer/save.h"
#include "base/plainfile.h"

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
    if (dot == std::string::npos || dot == 0) dot = name.size();
    return name.substr(0, dot) + "(" + std::to_string(n) + ")" + name.substr(dot);
}

std::string fallbackname(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name == "." || name == "..") return "temp";
    std::string ext = name.substr(dot);
    std::string full = "temp" + ext;
    return usablename(full) ? full : "temp";
}

saveresult savereceived(std::string& name, const uint8_t* data, size_t n, int64_t atime, int64_t mtime,
                        bool (*fits)(const std::string&)) {
    std::string temp;
    tempresult t = writetempfile(data, n, atime, mtime, &temp);
    if (t == tempresult::tempfailed) return saveresult::openfailed;
    if (t == tempresult::tempbroken) return saveresult::writefailed;

    // The name the peer chose, else the fallback; either one only where no
    // file stands yet: a received file never replaces one.
    for (const std::string& base : {name, fallbackname(name)}) {
        if (!usablename(base)) continue;
        for (int n = 0; n <= maxnumbered; n++) {
            std::string candidate = numberedname(base, n);
            if (fits && !fits(candidate)) break;
            norename r = renamenoreplace(temp.c_str(), candidate.c_str());
            if (r == norename::ok) {
                name = candidate;
                return saveresult::ok;
            }
            if (r == norename::failed) break;
        }
    }
    removefile(temp.c_str());
    return saveresult::openfailed;
}
