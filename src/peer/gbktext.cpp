/*
 * Converts between the line's GBK and the terminal's character set. gbkshow keeps one iconv
 * converter for its lifetime and joins the lead byte left by one feed to the front of the next, so
 * the calls must follow the order of arrival; without a converter, also when iconv_open fails,
 * bytes pass unchanged.
 */
#include "gbktext.h"
#include "app/textconv.h"
#include <cerrno>
#include <cstring>
#include <langinfo.h>

gbkshow::gbkshow(bool utf8) {
    if (utf8) cd = iconv_open("UTF-8", "GBK");
}

gbkshow::~gbkshow() {
    if (cd != iconv_t(-1)) iconv_close(cd);
}

std::string gbkshow::feed(const char* p, size_t n) {
    if (cd == iconv_t(-1)) return std::string(p, n);
    std::string in = pending + std::string(p, n);
    pending.clear();
    std::string out;
    char buf[4096];
    char* src = in.data();
    size_t left = in.size();
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, size_t(dst - buf));
        if (r != size_t(-1)) break;
        // buf is full, but src and left have moved past what was converted, so the next pass goes
        // on from there.
        if (errno == E2BIG) continue;
        if (errno == EINVAL) {
            // A lead byte whose partner has not arrived yet.
            pending.assign(src, left);
            break;
        }
        // Not GBK: show a replacement and go on with the next byte.
        out += "\xEF\xBF\xBD";
        src++;
        left--;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

std::string typedtogbk(const std::string& line, bool utf8) {
    return utf8 ? utf8togbk(line) : line;
}

bool terminalutf8() {
    const char* cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}
