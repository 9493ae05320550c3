// lumi.txt as it may be found: any bytes, any length. Reading it must yield a
// terminated port name within the caller's buffer and a rate, and the device
// path built from that name must fit its buffer or be refused. Its line
// words read from the file as from the text; and the port chooser's rewrite
// of it reads back as the choice, keeps every word that is not the
// chooser's, and changes nothing when made again.
//
// The file's rule is "the first whitespace-delimited token, then a decimal
// integer, else the built-in COM3 115200", and the name is cut to what the
// caller's buffer holds; the COM names map to /dev/ttyS<n-1>, absolute paths
// stay as they are, anything else lies under /dev. The target reads every
// file with a parser of its own written from that rule and checks that lumi
// agrees, so the fuzzer is steered through the rule's cases (its branches are
// instrumented, unlike the C library that lumi reads with).
#include "fuzzplatform.h"
#include "base/serialport.h"
#include "serial/config.h"
#include "serial/connection.h"
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The rule applied to the text up to its first NUL. Answers false when the
// text does not yield both values; known says whether rate fits an int.
bool parse(const std::string& text, std::string& name, long long& rate, bool& known) {
    size_t i = 0, n = text.size();
    while (i < n && space(text[i])) i++;
    size_t a = i;
    while (i < n && !space(text[i])) i++;
    if (i == a) return false;
    name = text.substr(a, i - a);
    while (i < n && space(text[i])) i++;
    bool minus = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) minus = text[i++] == '-';
    size_t d = i;
    rate = 0;
    known = true;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; i++) {
        if (rate > 1LL << 40) known = false;   // far outside an int: stop counting
        else rate = rate * 10 + (text[i] - '0');
    }
    if (i == d) return false;
    if (minus) rate = -rate;
    if (rate > INT_MAX || rate < INT_MIN) known = false;
    return true;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        i = text.find_first_not_of(" \t\r\n", i);
        if (i == std::string::npos) break;
        size_t e = text.find_first_of(" \t\r\n", i);
        if (e == std::string::npos) e = text.size();
        out.push_back(text.substr(i, e - i));
        i = e;
    }
    return out;
}

// The chooser's choice, picked by one byte of the input.
lineoptions choiceof(uint8_t b) {
    lineoptions o;
    o.line.bytesize = uint8_t(5 + (b & 3));
    o.line.parity = paritykind((b >> 2) % 5);
    o.line.stopbits = uint8_t(1 + ((b >> 5) & 1));
    o.line.flow = flowkind((b >> 6) % 3);
    o.dtr = linelevel(b % 3);
    o.rts = o.line.flow == flowkind::rtscts ? linelevel::keep : linelevel((b >> 1) % 3);
    return o;
}

void checkrewrite(const std::string& text, uint8_t pick) {
    lineoptions before;
    std::string problem;
    readlinewords(text.c_str(), &before, &problem);
    lineoptions chosen = choiceof(pick);
    std::string out = chosenconfig(text.c_str(), "COM5", 9600, chosen);
    FUZZCHECK(chosenconfig(out.c_str(), "COM5", 9600, chosen) == out);
    std::vector<std::string> got = words(out);
    FUZZCHECK(got.size() >= 3 && got[0] == "COM5" && got[1] == "9600");
    lineoptions after;
    readlinewords(out.c_str(), &after, &problem);
    FUZZCHECK(after.line.bytesize == chosen.line.bytesize && after.line.parity == chosen.line.parity &&
              after.line.stopbits == chosen.line.stopbits && after.line.flow == chosen.line.flow);
    FUZZCHECK(after.dtr == chosen.dtr && after.rts == chosen.rts);
    FUZZCHECK(after.eol == before.eol);
    // Every word no line word claims stays, in its order.
    std::vector<std::string> old = words(text);
    size_t at = 2;
    for (size_t i = 2; i < old.size(); i++) {
        lineoptions probe;
        std::string why;
        if (readlineword(old[i].data(), old[i].size(), &probe, &why) != wordresult::notmine) continue;
        while (at < got.size() && got[at] != old[i]) at++;
        FUZZCHECK(at < got.size());
        at++;
    }
}

std::string expectedpath(const std::string& name) {
    if (name[0] == '/') return name;
    if (name.size() > 3 && name.size() <= 12 && strncasecmp(name.c_str(), "COM", 3) == 0 &&
        name.find_first_not_of("0123456789", 3) == std::string::npos) {
        long n = std::atol(name.c_str() + 3);
        if (n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
    }
    return "/dev/" + name;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzscratchdir(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return -1;
    FILE* f = std::fopen("lumi.txt", "wb");
    FUZZCHECK(f);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    // lumi looks at the first 4,096 bytes, up to the first NUL.
    std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 4096));
    text = text.substr(0, text.find('\0'));
    std::string want;
    long long wantrate = 0;
    bool known = true;
    if (!parse(text, want, wantrate, known)) {
        parse(defaultconfig, want, wantrate, known);
    }
    // A small buffer and a large one: names are cut to what fits.
    for (size_t cap : {size_t(portnamecapacity), size_t(4200)}) {
        char name[4200];
        std::memset(name, 0x55, sizeof name);
        int32_t baud = -7;
        readconfig("lumi.txt", name, cap, &baud);
        FUZZCHECK(std::memchr(name, 0, cap) != nullptr);
        FUZZCHECK(name[0] != 0);   // the built-in line stands in for nothing usable
        FUZZCHECK(std::string(name) == want.substr(0, cap - 1));
        if (known) FUZZCHECK(baud == wantrate);
        char path[portnamecapacity + 16];
        std::memset(path, 0x55, sizeof path);
        std::string wantpath = expectedpath(name);
        bool fits = portpath(name, path, sizeof path);
        FUZZCHECK(fits == (wantpath.size() < sizeof path));
        if (fits) FUZZCHECK(std::string(path) == wantpath);
    }
    lineoptions fromfile, fromtext;
    std::string fileproblem, textproblem;
    FUZZCHECK(readlineconfig("lumi.txt", &fromfile, &fileproblem));
    readlinewords(text.c_str(), &fromtext, &textproblem);
    FUZZCHECK(linewordstext(fromfile) == linewordstext(fromtext) && fileproblem == textproblem);
    FUZZCHECK(lineconflict(fromfile).empty());
    checkrewrite(text, size ? data[0] : 0);
    return 0;
}
