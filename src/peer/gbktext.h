// GBK text on a terminal that may speak UTF-8. The line carries GBK bytes;
// a UTF-8 terminal is shown and read in UTF-8, any other is passed bytes as
// they are.
#pragma once
#include <iconv.h>
#include <string>

class gbkshow {
public:
    // utf8: convert (the terminal speaks UTF-8); else pass bytes through.
    explicit gbkshow(bool utf8);
    ~gbkshow();
    gbkshow(const gbkshow&) = delete;
    gbkshow& operator=(const gbkshow&) = delete;

    // The displayable form of the next received bytes. A lead byte at the
    // end is kept for the next call, so a character split between two reads
    // still shows whole. A byte that is not GBK shows as U+FFFD.
    std::string feed(const char* p, size_t n);

private:
    iconv_t cd = iconv_t(-1);
    std::string pending;
};

// A line typed on the terminal as GBK bytes (characters that GBK lacks
// become '?'). utf8 false: the bytes as they are.
std::string typedtogbk(const std::string& line, bool utf8);

// Whether the locale's character set is UTF-8 (after setlocale).
bool terminalutf8();
