// lumi.txt's line words and the command line's line flag values, as any bytes
// may have them. Whatever is read must be a line a port layer can be asked
// for, without a conflict left in it, print back as words that read to the
// same values with no problem, and play as a reset of at most resetstepsmax
// steps within the time limits. A value the flags refuse changes nothing.
#include "base/linesettings.h"
#include "fuzzcheck.h"
#include <cstdint>
#include <cstring>
#include <string>

namespace {

bool samevalues(const lineoptions& a, const lineoptions& b) {
    return sameline(a.line, b.line) && a.dtr == b.dtr && a.rts == b.rts && a.eol == b.eol &&
           a.reset.kind == b.reset.kind && a.reset.ms == b.reset.ms;
}

void checkread(const lineoptions& o) {
    linesettings s = o.line;
    s.baudrate = 9600;
    FUZZCHECK(linevalid(s));
    FUZZCHECK(lineconflict(o).empty());
    FUZZCHECK(o.reset.ms >= 1 && o.reset.ms <= resetmaxms);
    resetstep steps[resetstepsmax];
    int n = resetsteps(o.reset, steps);
    FUZZCHECK(n >= 0 && n <= resetstepsmax);
    for (int i = 0; i < n; i++) FUZZCHECK(steps[i].waitms >= 0 && steps[i].waitms <= resetmaxms);
    // Printed and read again: the same values, nothing wrong.
    lineoptions again;
    std::string problem;
    readlinewords(("COM1 9600 " + linewordstext(o)).c_str(), &again, &problem);
    FUZZCHECK(problem.empty());
    FUZZCHECK(samevalues(o, again));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return -1;
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    lineoptions o;
    std::string problem;
    readlinewords(text.c_str(), &o, &problem);
    checkread(o);
    // The same bytes as each flag's value.
    for (int f = 0; f <= int(lineflag::reset); f++) {
        lineoptions v;
        std::string why;
        if (readlinevalue(lineflag(f), text.c_str(), &v, &why)) {
            FUZZCHECK(why.empty() && v.given != 0);
            checkread(v);
        } else {
            FUZZCHECK(!why.empty() && v.given == 0);
        }
    }
    return 0;
}
