/*
 * Parses the start of lumi.txt in two separate passes and composes a new text for it. readconfig
 * takes the first two words, readlineconfig hands the whole buffer to the line-word parser, and
 * chosenconfig puts new settings before the old words that chooserword does not claim. Both
 * readers close the file before they parse.
 */
#include "serial/config.h"
#include "base/plainfile.h"
#include <cstdio>
#include <cstring>

bool readconfig(const char* path, char* name, size_t namecap, int32_t* baud) {
    char buf[configmax + 1];
    // As large as buf, because %s has no width: a single word can fill all configmax bytes and
    // still needs its NUL.
    char token[configmax + 1];
    size_t len = 0;
    plainopen why;
    int fd = openplainread(path, &why);
    if (fd < 0 && why == plainopen::notregular) return false;
    if (fd >= 0) {
        long n = readplain(fd, buf, configmax);
        len = n > 0 ? size_t(n) : 0;
        closeplain(fd);
    }
    buf[len] = 0;
    int rate = 0;
    // Both fields must parse: "COM5 fast" yields 1, so the port too comes from the default,
    // overwriting the token already read.
    if (std::sscanf(buf, "%s %d", token, &rate) != 2) std::sscanf(defaultconfig, "%s %d", token, &rate);
    std::snprintf(name, namecap, "%s", token);
    *baud = rate;
    return true;
}

namespace {
constexpr const char* blanks = " \t\r\n";

// Whether a word of lumi.txt is one the port chooser shows (and so writes
// anew): the frame word, the flow words, dtr= and rts=, with a value that
// can be or not.
bool chooserword(const char* w, size_t n) {
    lineoptions probe;
    std::string why;
    wordresult r = readlineword(w, n, &probe, &why);
    const uint32_t shown = givendatabits | givenparity | givenstopbits | givenflow | givendtr | givenrts;
    if (r == wordresult::taken) return (probe.given & shown) != 0;
    if (r == wordresult::notmine) return false;
    // A word the parser rejects still counts as the chooser's when it starts with a digit, dtr= or
    // rts=, so a bad value is not kept beside its replacement.
    return (n > 0 && w[0] >= '0' && w[0] <= '9') || (n >= 4 && (std::memcmp(w, "dtr=", 4) == 0 || std::memcmp(w, "rts=", 4) == 0));
}
} // namespace

bool readlineconfig(const char* path, lineoptions* o, std::string* problem) {
    problem->clear();
    char buf[configmax + 1];
    plainopen why;
    int fd = openplainread(path, &why);
    if (fd < 0) return why != plainopen::notregular;
    long n = readplain(fd, buf, configmax);
    closeplain(fd);
    buf[n > 0 ? size_t(n) : 0] = 0;
    readlinewords(buf, o, problem);
    return true;
}

std::string chosenconfig(const char* text, const std::string& port, int32_t baud, const lineoptions& line) {
    lineoptions shown;
    shown.line = line.line;
    shown.given = givendatabits | givenparity | givenstopbits | givenflow;
    if (line.dtr != linelevel::keep) {
        shown.dtr = line.dtr;
        shown.given |= givendtr;
    }
    if (line.rts != linelevel::keep) {
        shown.rts = line.rts;
        shown.given |= givenrts;
    }
    std::string out = port + " " + std::to_string(baud) + " " + linewordstext(shown);
    const char* p = text;
    for (int word = 0; *p; word++) {
        p += std::strspn(p, blanks);
        size_t n = std::strcspn(p, blanks);
        if (n == 0) break;
        const char* w = p;
        p += n;
        // Words 0 and 1 are the old port and rate, already replaced at the front of out.
        if (word < 2 || chooserword(w, n)) continue;
        out += ' ';
        out.append(w, n);
    }
    // The line end the file had: Windows' editors write CR LF.
    out += std::strchr(text, '\r') ? "\r\n" : "\n";
    return out;
}
