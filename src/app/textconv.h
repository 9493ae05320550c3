// Text at the edge of the desktop, which speaks UTF-8 while lumi speaks GBK,
// and the file-dialog conventions inherited from the Windows common dialogs.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// GBK bytes to UTF-8. A byte sequence that is not GBK (a lone lead byte, an
// undefined pair) becomes '?', one per byte given up.
std::string gbktoutf8(std::string_view gbk);

// UTF-8 to GBK. A character that GBK cannot encode, and any byte that is not
// UTF-8, becomes '?'.
std::string utf8togbk(std::string_view utf8);

// One entry of a file-dialog filter: a name and its patterns.
struct filefilter {
    std::string name;
    std::vector<std::string> patterns;
};

// Parses "name|pattern;pattern|name|pattern||" (the text stays in its own
// encoding). A name without a pattern is dropped; parsing ends at "||" or
// at the end of the text.
std::vector<filefilter> parsefilter(const char* filter);

// The name a save dialog hands back: defext is added with a dot when the
// file name (after the last '/') has no extension; an empty defext adds
// nothing.
std::string withdefaultext(const std::string& path, const char* defext);
