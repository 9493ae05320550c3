// The obvious, slow way of finding text, for checking findtext against: the
// text and the needle cut into characters from their starts, compared
// character by character at every character of the text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct referencefind {
    std::vector<int32_t> matches;   // every position a match begins, in order

    referencefind(const std::string& text, const std::string& needle) {
        std::vector<std::string> t = characters(text), w = characters(needle);
        if (w.empty()) return;
        int32_t at = 0;
        for (size_t i = 0; i < t.size(); at += int32_t(t[i].size()), i++) {
            if (i + w.size() > t.size()) break;
            bool same = true;
            for (size_t k = 0; k < w.size() && same; k++) same = equal(t[i + k], w[k]);
            if (same) matches.push_back(at);
        }
    }
    int32_t next(int32_t from, bool wrap, bool& wrapped) const {
        wrapped = false;
        for (int32_t p : matches)
            if (p >= from) return p;
        if (wrap && !matches.empty() && matches.front() < from) {
            wrapped = true;
            return matches.front();
        }
        return -1;
    }
    int32_t previous(int32_t before, bool wrap, bool& wrapped) const {
        wrapped = false;
        for (size_t i = matches.size(); i-- > 0;)
            if (matches[i] < before) return matches[i];
        if (wrap && !matches.empty() && matches.back() >= before) {
            wrapped = true;
            return matches.back();
        }
        return -1;
    }

    static std::vector<std::string> characters(const std::string& s) {
        std::vector<std::string> c;
        for (size_t i = 0; i < s.size();) {
            size_t k = uint8_t(s[i]) >= 0x80 && i + 1 < s.size() ? 2 : 1;
            c.push_back(s.substr(i, k));
            i += k;
        }
        return c;
    }
    static bool equal(const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        if (a.size() == 1 && uint8_t(a[0]) < 0x80) return lower(a[0]) == lower(b[0]);
        return a == b;
    }
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
};
