#include "options/optionset.h"
#include <cstring>

namespace {
constexpr const char* blanks = " \t\r\n";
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
    }
}
