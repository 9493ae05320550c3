// Text at the edge of the desktop, which speaks UTF-8 (and UTF-32 for single
// key characters) while lumi speaks GBK, and the file-dialog conventions
// inherited from the Windows common dialogs.
//
// The conversion loops live here, once; the one step they repeat, turning a
// run of bytes from one encoding into another, is the platform's
// (opentextstep, implemented under src/platform: iconv on Linux).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class textcode { gbk, utf8, utf32le };

// One conversion from one encoding to another, as the platform does it.
struct textstep {
    virtual ~textstep() = default;
    enum result {
        done,           // all input converted
        outputfull,     // the output has no room left; call again with more
        unconvertible,  // the input at in cannot be converted (or is not in that encoding)
        incomplete,     // the input ends inside a character
    };
    // Converts from in (inleft bytes) into out (outleft bytes), advancing
    // all four past what was converted.
    virtual result convert(const char*& in, size_t& inleft, char*& out, size_t& outleft) = 0;
    // Forgets any shift state after a failure.
    virtual void reset() = 0;
};

// A converter from `from` to `to`; null when the platform has none.
// Implemented by the platform.
std::unique_ptr<textstep> opentextstep(textcode to, textcode from);

// GBK bytes to UTF-8. A byte sequence that is not GBK (a lone lead byte, an
// undefined pair) becomes '?', one per byte given up.
std::string gbktoutf8(std::string_view gbk);

// UTF-8 to GBK. A character that GBK cannot encode, and any byte that is not
// UTF-8, becomes '?'.
std::string utf8togbk(std::string_view utf8);

// Whether text is well-formed UTF-8 (ASCII is).
bool isutf8(std::string_view text);

// A name of the file system (a port, a path) as the status bar shows it.
// Names come as the file system's bytes, UTF-8 on any current desktop: they
// are shown in GBK (characters GBK lacks become '?'). Bytes that are not
// UTF-8 are taken for GBK already and kept as they are.
std::string shownname(std::string_view name);

// One character (a Unicode code point) as GBK bytes: "" when GBK has none
// or the code point is not a character.
std::string chartogbk(uint32_t u);

// GBK text arriving in pieces, shown on a terminal that may speak UTF-8: the
// line carries GBK bytes; a UTF-8 terminal is shown in UTF-8, any other is
// passed the bytes as they are.
class gbkshow {
public:
    // utf8: convert (the terminal speaks UTF-8); else pass bytes through.
    explicit gbkshow(bool utf8);
    // The displayable form of the next received bytes. A lead byte at the
    // end is kept for the next call, so a character split between two reads
    // still shows whole. A byte that is not GBK shows as U+FFFD.
    std::string feed(const char* p, size_t n);

private:
    std::unique_ptr<textstep> step;
    std::string pending;
};

// A line typed on a terminal as GBK bytes (characters that GBK lacks
// become '?'). utf8 false: the bytes as they are.
std::string typedtogbk(const std::string& line, bool utf8);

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
