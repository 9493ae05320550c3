/*
 * Compares two names from the left, taking digit runs that face each other as whole numbers, and
 * answers at the first difference.
 */
#include "base/naturalorder.h"
#include <algorithm>
#include <cctype>
#include <cstdint>

bool naturalless(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(uint8_t(a[i])) && std::isdigit(uint8_t(b[j]))) {
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(uint8_t(a[ie]))) ie++;
            while (je < b.size() && std::isdigit(uint8_t(b[je]))) je++;
            std::string x = a.substr(i, ie - i), y = b.substr(j, je - j);
            // For a run of zeros find_first_not_of gives npos, which min cuts to the size, leaving
            // "".
            x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
            // Without leading zeros the longer run is larger, so no number is computed and none
            // can overflow.
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j]) return uint8_t(a[i]) < uint8_t(b[j]);
            i++;
            j++;
        }
    }
    return a.size() - i < b.size() - j;
}
