// The text conversion step on Linux: iconv.
#include "base/textconv.h"
#include <cerrno>
#include <iconv.h>

namespace {

const char* iconvname(textcode c) {
    switch (c) {
    case textcode::gbk: return "GBK";
    case textcode::utf8: return "UTF-8";
    case textcode::utf32le: return "UTF-32LE";
    }
    return "";
}

class iconvstep : public textstep {
public:
    // Takes over cd; the destructor closes it, so copying is deleted to prevent a second close.
    explicit iconvstep(iconv_t cd) : cd(cd) {}
    ~iconvstep() override { iconv_close(cd); }
    iconvstep(const iconvstep&) = delete;
    iconvstep& operator=(const iconvstep&) = delete;

    result convert(const char*& in, size_t& inleft, char*& out, size_t& outleft) override {
        char* ip = const_cast<char*>(in);
        // iconv moves the pointers and counts past what it converted, even when it stops early, so
        // the caller can resume from there.
        size_t r = iconv(cd, &ip, &inleft, &out, &outleft);
        in = ip;
        if (r != size_t(-1)) return done;
        if (errno == E2BIG) return outputfull;
        // The input ends inside a character; its first bytes stay unconsumed until more follow.
        if (errno == EINVAL) return incomplete;
        return unconvertible;
    }
    // Null buffers put the descriptor back in its initial conversion state.
    void reset() override { iconv(cd, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t cd;
};

} // namespace

std::unique_ptr<textstep> opentextstep(textcode to, textcode from) {
    // iconv_open takes the target encoding first.
    iconv_t cd = iconv_open(iconvname(to), iconvname(from));
    if (cd == iconv_t(-1)) return nullptr;
    return std::make_unique<iconvstep>(cd);
}
