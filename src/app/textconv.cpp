/*
 * Converts text between GBK and UTF-8 through iconv and handles the strings of file dialogs. Both
 * conversions share one loop and differ in how many input bytes they give up at a bad place. The
 * dialog functions work on plain bytes and convert nothing.
 */
#include "app/textconv.h"
#include <cerrno>
#include <iconv.h>

namespace {
// Runs iconv over the whole input; where the input cannot be converted, one
// input unit of `skip(...)` bytes is given up and '?' written instead.
template <class skipfn>
std::string convert(const char* to, const char* from, std::string_view in, skipfn skip) {
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return out;
    out.reserve(in.size() * 2);
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char buf[1024];
    while (il > 0) {
        char* op = buf;
        size_t ol = sizeof buf;
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        out.append(buf, size_t(op - buf));
        if (r != size_t(-1)) continue;
        // buf is full; iconv has already advanced ip and il, so the next pass goes on from there
        // with an empty buf.
        if (errno == E2BIG) continue;
        // EILSEQ (not convertible) or EINVAL (cut short at the end).
        size_t n = skip(reinterpret_cast<const unsigned char*>(ip), il);
        ip += n;
        il -= n;
        out.push_back('?');
        // Puts cd back in its initial state, so that the failed sequence has no effect on what
        // follows.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

// How many bytes one '?' stands for: 4 for a complete four-byte character that GBK lacks, but 1
// for a three-byte lead with only 2 bytes left, so that the following bytes are tried on their
// own.
size_t utf8length(const unsigned char* p, size_t left) {
    size_t n = 1;
    if (p[0] >= 0xF0 && p[0] <= 0xF4) n = 4;
    else if (p[0] >= 0xE0) n = 3;
    else if (p[0] >= 0xC2 && p[0] <= 0xDF) n = 2;
    if (n > left) return 1;
    for (size_t i = 1; i < n; i++)
        if ((p[i] & 0xC0) != 0x80) return 1;
    return n;
}
} // namespace

std::string gbktoutf8(std::string_view gbk) {
    return convert("UTF-8", "GBK", gbk, [](const unsigned char*, size_t) { return size_t(1); });
}

std::string utf8togbk(std::string_view utf8) {
    return convert("GBK", "UTF-8", utf8, utf8length);
}

std::vector<filefilter> parsefilter(const char* filter) {
    std::vector<filefilter> out;
    if (!filter) return out;
    std::vector<std::string> parts;
    std::string cur;
    // "Text|*.txt;*.log|All|*.*||" gives four parts, paired below into two filters, the first with
    // two patterns.
    for (const char* p = filter;; p++) {
        if (*p == '|' || *p == 0) {
            if (cur.empty()) break;   // "||" or the end
            parts.push_back(cur);
            cur.clear();
            if (*p == 0) break;
        } else {
            cur.push_back(*p);
        }
    }
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        filefilter f;
        f.name = parts[i];
        std::string pat;
        // The added ';' closes the last pattern, so it needs no code after the loop.
        for (char c : parts[i + 1] + ";") {
            if (c == ';') {
                if (!pat.empty()) f.patterns.push_back(pat);
                pat.clear();
            } else if (c != ' ') {
                pat.push_back(c);
            }
        }
        if (!f.patterns.empty()) out.push_back(f);
    }
    return out;
}

std::string withdefaultext(const std::string& path, const char* defext) {
    if (!defext || !*defext) return path;
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last component counts: with "txt", "/a.b/log" becomes "/a.b/log.txt", while a path
    // ending in '/' stays unchanged.
    if (name.empty() || name.find('.') != std::string::npos) return path;
    return path + "." + defext;
}
