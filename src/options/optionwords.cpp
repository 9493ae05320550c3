/*
 * Reads options out of lumi.txt: readoptionwords cuts the text into words at blanks, passes over
 * the first two and matches the others against known names, handing a zoom or stamp form to its
 * own parser. A value its parser refuses leaves the option as it was.
 */
#include "options/optionset.h"
#include <cstring>

namespace {
constexpr const char* blanks = " \t\r\n";
}

bool parsezoom(const char* text, int32_t* zoom) {
    int32_t v = 0;
    const char* p = text;
    if (*p < '0' || *p > '9') return false;
    for (; *p >= '0' && *p <= '9'; p++) {
        v = v * 10 + (*p - '0');
        // Tested after each digit, so v is at most 300 before the next one and 3009 after it: no
        // length of number overflows.
        if (v > zoommax) return false;
    }
    if (*p == '%') p++;
    if (*p || v < zoommin) return false;
    *zoom = v;
    return true;
}

void readoptionwords(const char* text, optionset* o) {
    const char* p = text;
    for (int word = 0; *p; word++) {
        p += std::strspn(p, blanks);
        size_t n = std::strcspn(p, blanks);
        if (n == 0) break;
        std::string w(p, n);
        p += n;
        if (word < 2) continue;   // the port and the rate
        if (w == "timestamps") o->timestamps = true;
        else if (w == "hex") o->hex = true;
        else if (w == "hex-send") o->hexsend = true;
        else if (w == "raw") o->raw = true;
        else if (w.size() > 11 && w.compare(0, 11, "timestamps=") == 0 &&
                 stampformnamed(w.c_str() + 11, &o->timestampform))
            o->timestamps = true;
        else if (w.size() > 4 && w.compare(0, 4, "log=") == 0) o->logpath = w.substr(4);
        else if (w.size() > 5 && w.compare(0, 5, "zoom=") == 0) parsezoom(w.c_str() + 5, &o->zoom);
    }
}
