// The escape sequences boards put in their logs (ESP-IDF, Zephyr, NuttX,
// shells), taken out of received text. Pure: the caller brings the bytes, the
// time and the room; the filter answers the bytes to show and where the text
// colour changes.
//
// What is understood:
//   ESC [ params m         colour (SGR): 0 or none reset, 1 bold, 22 not bold,
//                          30-37 90-97 38;5;n 38;2;r;g;b 39 text colour,
//                          40-47 100-107 48;5;n 48;2;r;g;b 49 background;
//                          ':' between sub-parameters as well as ';'
//                          (38:5:n, 38:2:r:g:b, 38:2:space:r:g:b); others ignored
// What is taken out and otherwise ignored (cursor moves, erases, titles are
// not emulated):
//   ESC [ ... final        any other control sequence: parameter bytes
//                          0x30-0x3F, then intermediates 0x20-0x2F, then one
//                          final byte 0x40-0x7E
//   ESC ] ... BEL or ESC \ OSC (titles, links); ESC P, ESC X, ESC ^ and ESC _
//                          strings end the same way
//   ESC 0x20-0x2F... final charset designations and the like (ESC ( B)
//   ESC 0x30-0x7E          two-byte sequences: besides 0x40-0x5F shells send
//                          ESC 7 / ESC 8 (save, restore cursor), ESC = / ESC >
//                          (keypad) and ESC c (reset)
// What goes on as text, byte for byte, so that nothing is swallowed for good:
//   an ESC followed by a byte that starts nothing (a control, DEL, >= 0x80);
//   a sequence broken by a byte it cannot hold (a control, or >= 0x80 in a
//   control sequence; a control other than BEL in a string): its bytes so far,
//   the breaking byte then read afresh; an ESC inside a string that is not
//   ESC \ may start the next sequence;
//   a sequence longer than escapelimit bytes, and one held escapetimeout ms
//   with no byte after it (see flush).
// Single-byte C1 controls (0x9B for ESC [ and the like) are no sequences
// here: in GBK those bytes begin characters.
//
// A sequence may be cut anywhere between two reads: the filter holds its
// bytes, and the result does not depend on how the bytes were cut, as long
// as no read comes escapetimeout ms or more after the one before while a
// sequence is held.
#pragma once
#include <cstdint>

constexpr int32_t escapelimit = 64;       // bytes of the longest sequence held
constexpr int32_t escapetimeout = 1000;   // ms without a byte after which held bytes are text
constexpr uint8_t colourdefault = 16;     // textcolour::fore: the received-text colour
constexpr uint8_t colournone = 16;        // textcolour::back: no background

// The colour state of shown text. The 16 colours are those of SGR 30-37
// (0-7) and 90-97 (8-15); 256-colour and RGB choices are mapped to the
// nearest of them. Bold is kept apart from the colour: whether it also
// brightens, and whether a background is drawn at all (text must stay
// readable on the editor's own background, and ESC[30;40m is black on
// black), is the drawing's decision.
struct textcolour {
    uint8_t fore = colourdefault;   // 0..15, or colourdefault
    uint8_t back = colournone;      // 0..15, or colournone
    bool bold = false;
    bool operator==(const textcolour&) const = default;
};

// The 16 colours as 0xRRGGBB, as xterm shows them; the ones the nearest
// mapping chooses among.
extern const uint32_t palette[16];
// The nearest of the 16 to a colour of the 256-colour table (0..255), and to
// an RGB colour (each 0..255).
uint8_t nearestof256(int32_t index);
uint8_t nearestrgb(int32_t r, int32_t g, int32_t b);

// From byte at of the shown text on, text has colour.
struct colourchange {
    int32_t at;
    textcolour colour;
};

// Room the caller gives for one call with n input bytes.
constexpr int32_t escapetextroom(int32_t n) { return n + escapelimit; }
// A change is written only where a shown byte follows it in the same call,
// at most one per shown byte, and each one after the first needs a whole
// colour sequence (three bytes at least) before its byte: a flood of colour
// sequences costs no room.
constexpr int32_t escapechangeroom(int32_t n) { return (n + escapelimit) / 4 + 1; }

struct escapeshown {
    const uint8_t* text = nullptr;   // the shown bytes: the input itself when nothing was taken out, else out
    int32_t length = 0;              // at most n + the bytes held before the call
    int32_t changes = 0;             // colour changes written, at increasing offsets below length
};

enum class escapestate : uint8_t {
    text,           // nothing held
    escape,         // ESC
    designation,    // ESC and intermediates 0x20-0x2F
    control,        // ESC [ and parameters
    intermediate,   // ESC [ parameters and intermediates
    string,         // ESC ] (or P X ^ _) and its bytes
    stringescape,   // a string and an ESC that may be its ST
};

struct escapefilter {
    textcolour colour;           // set by the sequences read so far
    textcolour shown;            // of the last shown byte: changes are written against it
    escapestate state = escapestate::text;
    int32_t heldlength = 0;
    uint8_t held[escapelimit];   // the sequence being read, from its ESC
    int64_t lastbyte = 0;        // ms of the last read that brought bytes

    // Filters n bytes that arrived at time now (ms, never going back). out
    // has room for escapetextroom(n) bytes, changes for escapechangeroom(n).
    // When the held bytes have waited escapetimeout ms or more they go out
    // as text first. With nothing held and no ESC in the read this is one
    // memchr: the answer's text is in itself.
    escapeshown filter(const uint8_t* in, int32_t n, int64_t now, uint8_t* out, colourchange* changes);
    // For the caller's timer: when bytes are held and now is escapetimeout
    // ms or more after the last byte, they go out as text. out has room for
    // escapelimit bytes, changes for one. Answers nothing otherwise.
    escapeshown flush(int64_t now, uint8_t* out, colourchange* changes);
    // When flush has something to do: lastbyte + escapetimeout while bytes
    // are held, -1 otherwise.
    int64_t deadline() const { return heldlength ? lastbyte + escapetimeout : -1; }
    // Back to the state of a new filter (a new connection, cleared text).
    void reset() { *this = escapefilter{}; }
};
