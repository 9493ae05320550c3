// What lumi can show: printable ASCII and the characters of its built-in
// font (GB2312). Text that comes in from the desktop (the clipboard, keys
// from the desktop's input method) is brought to that before it reaches the
// editor, so no byte enters that the editor would take apart or draw blank.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Whether the built-in font has a glyph for the GBK character whose bytes
// read little-endian give code (see fontcode). Independent of the font bound
// for drawing.
bool showablecode(uint16_t code);

// GBK text with every character lumi cannot show replaced by one '?': a pair
// the font lacks, and any byte of 0x80 or above that does not begin a pair
// (the single byte 0x80 that some converters write for the euro sign, a lead
// byte at the end). Bytes below 0x80 stay as they are.
std::string showabletext(std::string_view gbk);
