/*
 * Converts text between GBK and Unicode encodings by driving a platform textstep until the input
 * is spent, and applies the file-dialog conventions for filters and extensions. convertall opens a
 * fresh step for each whole string, while gbkshow keeps its step and any unfinished character
 * between calls; both run through convert, which replaces what cannot be converted. The feed calls
 * of one gbkshow must therefore come in stream order.
 */
#include "base/textconv.h"

namespace {
// Runs a conversion over the whole input. Where the input cannot be
// converted, skip(...) bytes of it are given up and `replacement` written
// instead. keeptail: an input cut short at its end is left in *tail for the
// next piece instead of being replaced.
template <class skipfn>
std::string convert(textstep& step, std::string_view in, skipfn skip, std::string_view replacement,
                    std::string* tail = nullptr) {
    std::string out;
    out.reserve(in.size() * 2);
    const char* ip = in.data();
    size_t il = in.size();
    char buf[1024];
    while (il > 0) {
        char* op = buf;
        size_t ol = sizeof buf;
        textstep::result r = step.convert(ip, il, op, ol);
        out.append(buf, size_t(op - buf));
        // The step has advanced ip and il itself, so the next pass resumes at the unread bytes
        // with buf empty again; after done, il is 0 and the loop ends.
        if (r == textstep::done || r == textstep::outputfull) continue;
        if (r == textstep::incomplete && tail) {
            tail->assign(ip, il);
            break;
        }
        // Without a tail, input cut short lands here too and is replaced. skip must answer between
        // 1 and il: 0 would loop for ever, more would wrap il.
        size_t n = skip(reinterpret_cast<const unsigned char*>(ip), il);
        ip += n;
        il -= n;
        out.append(replacement);
        step.reset();
    }
    return out;
}

size_t onebyte(const unsigned char*, size_t) { return 1; }

// Decides how many bytes one '?' stands for: F0 9F 98 80, an emoji GBK lacks, answers 4 and
// becomes a single '?', while a truncated or broken sequence answers 1, so conversion resumes at
// its next byte.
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

std::string convertall(textcode to, textcode from, std::string_view in,
                       size_t (*skip)(const unsigned char*, size_t)) {
    std::unique_ptr<textstep> step = opentextstep(to, from);
    // With no converter the answer is empty, which a caller cannot tell from empty input.
    if (!step) return std::string();
    return convert(*step, in, skip, "?");
}
} // namespace

std::string gbktoutf8(std::string_view gbk) { return convertall(textcode::utf8, textcode::gbk, gbk, onebyte); }

bool isutf8(std::string_view text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size(), i = 0;
    while (i < n) {
        unsigned char b = p[i];
        if (b < 0x80) {
            i++;
            continue;
        }
        size_t k = utf8length(p + i, n - i);
        if (k == 1) return false;
        // utf8length admits the forms that are not characters: the long
        // forms of shorter ones, the surrogates, and past U+10FFFF.
        unsigned char c = p[i + 1];
        if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c >= 0xA0) || (b == 0xF0 && c < 0x90) ||
            (b == 0xF4 && c >= 0x90))
            return false;
        i += k;
    }
    return true;
}

std::string shownname(std::string_view name) {
    if (!isutf8(name)) return std::string(name);
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return utf8togbk(name);
    return std::string(name);
}

std::string utf8togbk(std::string_view utf8) { return convertall(textcode::gbk, textcode::utf8, utf8, utf8length); }

std::string chartogbk(uint32_t u) {
    if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::string();
    std::unique_ptr<textstep> step = opentextstep(textcode::gbk, textcode::utf32le);
    if (!step) return std::string();
    // Least significant byte first, as utf32le wants: U+4E2D becomes 2D 4E 00 00 and comes out as
    // D6 D0.
    const char in[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
    const char* ip = in;
    size_t il = sizeof in;
    char out[4];
    char* op = out;
    size_t ol = sizeof out;
    if (step->convert(ip, il, op, ol) != textstep::done || il != 0) return std::string();
    return std::string(out, size_t(op - out));
}

gbkshow::gbkshow(bool utf8) {
    if (utf8) step = opentextstep(textcode::utf8, textcode::gbk);
}

std::string gbkshow::feed(const char* p, size_t n) {
    if (!step) return std::string(p, n);
    std::string in = pending + std::string(p, n);
    // convert sets pending only when the input ends inside a character, so old bytes left here
    // would be put before the next piece again. D6 and then D0 give "" and then E4 B8 AD.
    pending.clear();
    return convert(*step, in, onebyte, "\xEF\xBF\xBD", &pending);
}

std::string typedtogbk(const std::string& line, bool utf8) { return utf8 ? utf8togbk(line) : line; }

std::vector<filefilter> parsefilter(const char* filter) {
    std::vector<filefilter> out;
    if (!filter) return out;
    std::vector<std::string> parts;
    std::string cur;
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
    // "Text|*.txt; *.md|All|*.*||" has four parts here, taken in pairs; the first yields the
    // patterns "*.txt" and "*.md", as spaces are dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        filefilter f;
        f.name = parts[i];
        std::string pat;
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
    // Looks past the last slash so that a dot in a folder name does not count: "a.d/log" with
    // "txt" becomes "a.d/log.txt", while ".profile" stays as it is.
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name.find('.') != std::string::npos) return path;
    return path + "." + defext;
}
