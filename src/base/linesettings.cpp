/*
 * Turns line words and flag values into a lineoptions, and turns that back into words, line-end
 * bytes and reset steps. A single flag goes through readlinevalue; a whole settings text goes
 * through readlinewords, which hands word after word to readlineword, and that passes words with a
 * value on to readlinevalue. The same name tables serve reading and writing, so both share one
 * spelling. An accepted value also sets its bit in given, which mergelineoptions and linewordstext
 * consult to tell a named setting from a default. The code keeps no changeable state of its own;
 * results go to the caller's objects.
 */
#include "base/linesettings.h"
#include <cstring>

namespace {

struct named {
    const char* name;
    uint8_t value;
};

const named paritynames[] = {
    {"none", uint8_t(paritykind::none)}, {"odd", uint8_t(paritykind::odd)},
    {"even", uint8_t(paritykind::even)}, {"mark", uint8_t(paritykind::mark)},
    {"space", uint8_t(paritykind::space)},
};
const named flownames[] = {
    {"none", uint8_t(flowkind::none)}, {"rtscts", uint8_t(flowkind::rtscts)},
    {"xonxoff", uint8_t(flowkind::xonxoff)},
};
const named levelnames[] = {{"on", uint8_t(linelevel::on)}, {"off", uint8_t(linelevel::off)}};
const named endnames[] = {
    {"crlf", uint8_t(lineend::crlf)}, {"cr", uint8_t(lineend::cr)},
    {"lf", uint8_t(lineend::lf)}, {"none", uint8_t(lineend::none)},
};
const named resetnames[] = {
    {"dtr", uint8_t(resetkind::dtr)}, {"rts", uint8_t(resetkind::rts)},
    {"dtr-rts", uint8_t(resetkind::dtrrts)}, {"esp32", uint8_t(resetkind::esp32)},
    {"esp32-boot", uint8_t(resetkind::esp32boot)},
};
// Indexed by lineflag: lineflagname and findlineflag cast between position and enumerator, so the
// order here must follow the enum.
const char* const flagnames[] = {"databits", "parity", "stopbits", "flow", "dtr", "rts", "eol", "reset"};

// The parity letters of the frame word, in paritykind order.
constexpr char parityletters[] = "NOEMS";

// The lengths are compared first, so "on" does not match "only", and s needs no NUL after its n
// bytes. Case counts, and *value is left alone when nothing matches.
template <size_t count>
bool lookup(const named (&table)[count], const char* s, size_t n, uint8_t* value) {
    for (const named& e : table)
        if (std::strlen(e.name) == n && std::memcmp(e.name, s, n) == 0) {
            *value = e.value;
            return true;
        }
    return false;
}

// A value without an entry gives "", as linelevel::keep does in levelnames.
template <size_t count>
const char* nameof(const named (&table)[count], uint8_t value) {
    for (const named& e : table)
        if (e.value == value) return e.name;
    return "";
}

bool isdecimal(char c) { return c >= '0' && c <= '9'; }
bool isasciiletter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A decimal number from 1 to resetmaxms, nothing else.
bool readms(const char* s, size_t n, int32_t* ms) {
    // Five digits at most keep v at 99999 or below, so the sum cannot overflow. "00100" reads as
    // 100, but "000100" is refused for its length.
    if (n == 0 || n > 5) return false;
    int32_t v = 0;
    for (size_t i = 0; i < n; i++) {
        if (!isdecimal(s[i])) return false;
        v = v * 10 + (s[i] - '0');
    }
    if (v < 1 || v > resetmaxms) return false;
    *ms = v;
    return true;
}

// The result is built in got and copied out only on success, so a bad value leaves *r as it was.
// For "esp32:250" the colon is at 5, the name takes 5 bytes and readms gets the 3 after it; "dtr:"
// hands readms an empty text and fails.
bool readreset(const char* s, size_t n, resetchoice* r) {
    const char* colon = static_cast<const char*>(std::memchr(s, ':', n));
    size_t namelen = colon ? size_t(colon - s) : n;
    resetchoice got;
    uint8_t kind;
    // A bare number is tried before the names. When readms refuses it, got.ms still holds
    // resetdefaultms, which a plain "rts" then keeps.
    if (!colon && readms(s, n, &got.ms)) {
        got.kind = resetkind::dtr;
    } else if (lookup(resetnames, s, namelen, &kind)) {
        got.kind = resetkind(kind);
        if (colon && !readms(colon + 1, n - namelen - 1, &got.ms)) return false;
    } else {
        return false;
    }
    *r = got;
    return true;
}

// Must agree with resetsteps: a kind that moves RTS there but is not listed here would slip past
// the rtscts check in lineconflict.
bool touchesrts(resetkind k) { return k == resetkind::rts || k == resetkind::dtrrts || k == resetkind::esp32 || k == resetkind::esp32boot; }

} // namespace

bool sameline(const linesettings& a, const linesettings& b) {
    return a.baudrate == b.baudrate && a.bytesize == b.bytesize && a.parity == b.parity &&
           a.stopbits == b.stopbits && a.flow == b.flow;
}

bool linevalid(const linesettings& s) {
    // The upper bounds rely on space and xonxoff being the last enumerators of their enums.
    return s.baudrate > 0 && s.bytesize >= 5 && s.bytesize <= 8 && (s.stopbits == 1 || s.stopbits == 2) &&
           uint8_t(s.parity) <= uint8_t(paritykind::space) && uint8_t(s.flow) <= uint8_t(flowkind::xonxoff);
}

std::string frameword(const linesettings& s) {
    std::string w;
    w += char('0' + s.bytesize % 10);
    // sizeof counts the closing NUL, so one less leaves the five letters; a parity beyond them
    // gives '?' instead of a read past the array.
    w += uint8_t(s.parity) < sizeof parityletters - 1 ? parityletters[uint8_t(s.parity)] : '?';
    w += char('0' + s.stopbits % 10);
    return w;
}

// The rate has no bit in given and is not copied. Since from wins, the stronger source is merged
// last: 8N1 in *to and only an even parity named in from gives 8E1.
void mergelineoptions(const lineoptions& from, lineoptions* to) {
    if (from.given & givendatabits) to->line.bytesize = from.line.bytesize;
    if (from.given & givenparity) to->line.parity = from.line.parity;
    if (from.given & givenstopbits) to->line.stopbits = from.line.stopbits;
    if (from.given & givenflow) to->line.flow = from.line.flow;
    if (from.given & givendtr) to->dtr = from.dtr;
    if (from.given & givenrts) to->rts = from.rts;
    if (from.given & giveneol) to->eol = from.eol;
    if (from.given & givenreset) to->reset = from.reset;
    to->given |= from.given;
}

const char* lineflagname(lineflag f) {
    size_t i = size_t(f);
    return i < sizeof flagnames / sizeof flagnames[0] ? flagnames[i] : "";
}

bool findlineflag(const char* name, size_t n, lineflag* f) {
    for (size_t i = 0; i < sizeof flagnames / sizeof flagnames[0]; i++)
        if (std::strlen(flagnames[i]) == n && std::memcmp(flagnames[i], name, n) == 0) {
            *f = lineflag(i);
            return true;
        }
    return false;
}

// Each case writes its field and its given bit together, and only once the value has been
// accepted.
bool readlinevalue(lineflag f, const char* value, lineoptions* o, std::string* why) {
    size_t n = std::strlen(value);
    uint8_t v;
    switch (f) {
    case lineflag::databits:
        if (n == 1 && value[0] >= '5' && value[0] <= '8') {
            o->line.bytesize = uint8_t(value[0] - '0');
            o->given |= givendatabits;
            return true;
        }
        *why = "数据位应为 5、6、7 或 8";
        return false;
    case lineflag::parity:
        if (lookup(paritynames, value, n, &v)) {
            o->line.parity = paritykind(v);
            o->given |= givenparity;
            return true;
        }
        *why = "校验应为 none、odd、even、mark 或 space";
        return false;
    case lineflag::stopbits:
        if (n == 1 && (value[0] == '1' || value[0] == '2')) {
            o->line.stopbits = uint8_t(value[0] - '0');
            o->given |= givenstopbits;
            return true;
        }
        *why = "停止位应为 1 或 2";
        return false;
    case lineflag::flow:
        if (lookup(flownames, value, n, &v)) {
            o->line.flow = flowkind(v);
            o->given |= givenflow;
            return true;
        }
        *why = "流控应为 none、rtscts 或 xonxoff";
        return false;
    case lineflag::dtr:
    case lineflag::rts:
        // levelnames has no word for keep, so a flag can ask for on or off but cannot go back to
        // the driver's level.
        if (lookup(levelnames, value, n, &v)) {
            (f == lineflag::dtr ? o->dtr : o->rts) = linelevel(v);
            o->given |= f == lineflag::dtr ? givendtr : givenrts;
            return true;
        }
        *why = f == lineflag::dtr ? "DTR 应为 on 或 off" : "RTS 应为 on 或 off";
        return false;
    case lineflag::eol:
        if (lookup(endnames, value, n, &v)) {
            o->eol = lineend(v);
            o->given |= giveneol;
            return true;
        }
        *why = "行尾应为 crlf、cr、lf 或 none";
        return false;
    case lineflag::reset:
        if (readreset(value, n, &o->reset)) {
            o->given |= givenreset;
            return true;
        }
        *why = "复位应为 dtr、rts、dtr-rts、esp32 或 esp32-boot，可加 :毫秒（1 到 10000），"
               "或只写毫秒（拉 DTR）";
        return false;
    }
    *why = "未知的设置";
    return false;
}

wordresult readlineword(const char* word, size_t n, lineoptions* o, std::string* why) {
    // The frame word: a digit, a letter, a digit; whatever follows in digits
    // and dots ("8N1.5") is still meant as one, and wrong.
    if (n >= 3 && isdecimal(word[0]) && isasciiletter(word[1]) && isdecimal(word[2])) {
        // "8N1x" is passed over as no line word, while "8N1.5" and "8N12" go on and fail the
        // length test below.
        for (size_t i = 3; i < n; i++)
            if (!isdecimal(word[i]) && word[i] != '.') return wordresult::notmine;
        int bits = word[0] - '0';
        char letter = char(word[1] & ~0x20);   // upper case
        // The letter is A to Z by now, so strchr cannot match the closing NUL. The position found
        // is the paritykind value: 'E' is at 2, which is even.
        const char* p = std::strchr(parityletters, letter);
        if (bits < 5 || bits > 8) {
            *why = "数据位应为 5、6、7 或 8";
            return wordresult::wrong;
        }
        if (!p) {
            *why = "校验字母应为 N、O、E、M 或 S";
            return wordresult::wrong;
        }
        if (n != 3 || (word[2] != '1' && word[2] != '2')) {
            *why = "停止位应为 1 或 2";
            return wordresult::wrong;
        }
        // Nothing is stored before all three parts have passed, so "7E3" does not leave 7 data
        // bits behind.
        o->line.bytesize = uint8_t(bits);
        o->line.parity = paritykind(p - parityletters);
        o->line.stopbits = uint8_t(word[2] - '0');
        o->given |= givendatabits | givenparity | givenstopbits;
        return wordresult::taken;
    }
    uint8_t v;
    // A bare "none" is not taken as flow control: parity and line end know that value too.
    if (lookup(flownames, word, n, &v) && flowkind(v) != flowkind::none) {
        o->line.flow = flowkind(v);
        o->given |= givenflow;
        return wordresult::taken;
    }
    const char* eq = static_cast<const char*>(std::memchr(word, '=', n));
    if (!eq) return wordresult::notmine;
    lineflag f;
    if (!findlineflag(word, size_t(eq - word), &f)) return wordresult::notmine;
    // Only these carry their value in the word; the frame and the flow have
    // words of their own.
    if (f != lineflag::dtr && f != lineflag::rts && f != lineflag::eol && f != lineflag::reset)
        return wordresult::notmine;
    // The word need not end in a NUL, but readlinevalue measures its value with strlen, so it gets
    // a terminated copy.
    std::string value(eq + 1, word + n);
    lineoptions changed = *o;
    if (!readlinevalue(f, value.c_str(), &changed, why)) return wordresult::wrong;
    *o = changed;
    return wordresult::taken;
}

std::string lineconflict(const lineoptions& o) {
    if (o.line.flow != flowkind::rtscts) return "";
    // Any level but keep clashes, off included. This test comes first, so when the reset clashes
    // as well only the RTS level is reported.
    if (o.rts != linelevel::keep) return "rtscts 流控时 RTS 由驱动控制，不能再设 rts";
    if (touchesrts(o.reset.kind)) return "rtscts 流控时 RTS 由驱动控制，复位不能用 RTS";
    return "";
}

void readlinewords(const char* text, lineoptions* o, std::string* problem) {
    const char* blanks = " \t\r\n";
    problem->clear();
    const char* p = text;
    for (int word = 0; *p; word++) {
        p += std::strspn(p, blanks);
        size_t n = std::strcspn(p, blanks);
        // Only blanks were left at the end of the text.
        if (n == 0) break;
        const char* w = p;
        p += n;
        if (word < 2) continue;   // the port and the rate
        std::string why;
        // The word is read before problem is looked at, so good words after a wrong one still
        // count. A setting named twice keeps the later valid value.
        if (readlineword(w, n, o, &why) == wordresult::wrong && problem->empty())
            *problem = std::string(w, n) + "：" + why;
    }
    // Checked after the last word, so the order does not matter: "rts=on rtscts" and "rtscts
    // rts=on" both end with rtscts alone.
    std::string conflict = lineconflict(*o);
    if (conflict.empty()) return;
    // Both clashing settings are dropped, whichever one the reason names. Clearing their bits
    // keeps mergelineoptions and linewordstext from passing them on.
    o->rts = linelevel::keep;
    o->given &= ~givenrts;
    if (touchesrts(o->reset.kind)) {
        o->reset = resetchoice();
        o->given &= ~givenreset;
    }
    if (problem->empty()) *problem = conflict;
}

std::string linewordstext(const lineoptions& o) {
    std::string t;
    auto add = [&t](const std::string& w) {
        if (!t.empty()) t += ' ';
        t += w;
    };
    // With only an even parity given, this writes "8E1", the other two parts coming from the
    // current fields; reading it back marks all three as given.
    if (o.given & (givendatabits | givenparity | givenstopbits)) add(frameword(o.line));
    if ((o.given & givenflow) && o.line.flow != flowkind::none) add(nameof(flownames, uint8_t(o.line.flow)));
    if (o.given & givendtr) add(std::string("dtr=") + nameof(levelnames, uint8_t(o.dtr)));
    if (o.given & givenrts) add(std::string("rts=") + nameof(levelnames, uint8_t(o.rts)));
    if (o.given & giveneol) add(std::string("eol=") + nameof(endnames, uint8_t(o.eol)));
    if ((o.given & givenreset) && o.reset.kind != resetkind::none)
        add(std::string("reset=") + nameof(resetnames, uint8_t(o.reset.kind)) + ":" + std::to_string(o.reset.ms));
    return t;
}

const char* lineendbytes(lineend e) {
    switch (e) {
    case lineend::crlf: return "\r\n";
    case lineend::cr: return "\r";
    case lineend::lf: return "\n";
    case lineend::none: return "";
    }
    return "\r\n";
}

bool readrate(const char* text, int32_t* baud) {
    if (!text || !*text) return false;
    long long v = 0;
    for (const char* p = text; *p; p++) {
        if (!isdecimal(*p)) return false;
        v = v * 10 + (*p - '0');
        // Tested after each digit, so v reaches at most 21474836479 before the return and cannot
        // overflow, however long the text is.
        if (v > 2147483647LL) return false;
    }
    if (v < 1) return false;
    *baud = int32_t(v);
    return true;
}

int resetsteps(const resetchoice& r, resetstep* steps) {
    const linelevel keep = linelevel::keep, on = linelevel::on, off = linelevel::off;
    int n = 0;
    // Writes without a bounds check. The longest sequence, esp32boot, fills exactly resetstepsmax
    // entries; a longer one needs that constant raised.
    auto step = [&](linelevel dtr, linelevel rts, int32_t ms) { steps[n++] = {dtr, rts, ms}; };
    switch (r.kind) {
    case resetkind::none: break;
    case resetkind::dtr:
        // RTS is left alone by keep. The last step waits 0 ms, as nothing follows the release.
        step(on, keep, r.ms);
        step(off, keep, 0);
        break;
    case resetkind::rts:
        step(keep, on, r.ms);
        step(keep, off, 0);
        break;
    case resetkind::dtrrts:
        step(on, on, r.ms);
        step(off, off, 0);
        break;
    case resetkind::esp32:
        // The auto-reset pair pulls EN low only while RTS is on and DTR off,
        // IO0 low only while DTR is on and RTS off.
        step(off, on, r.ms);
        step(off, off, 0);
        break;
    case resetkind::esp32boot:
        step(off, on, r.ms);
        // RTS off lets EN rise while DTR on holds IO0 low. With r.ms at 100 the three steps wait
        // 100, 50 and 0 ms.
        step(on, off, espbootholdms);
        step(off, off, 0);
        break;
    }
    return n;
}
