// The splitting of received bytes into text and transfer frames. Pure: it
// looks at the unprocessed bytes and says what their first piece is.
#pragma once
#include <cstdint>

constexpr int32_t framesize = 300;   // bytes of every frame: F7 FE ... F7 FC

// What a receiver sends after the completion text of a file it has saved.
constexpr int32_t acklength = 12;
inline constexpr uint8_t transferack[acklength] = {0xF7, 0xFC, 0xF7, 0xFC, 0xF7, 0xFC,
                                                   0xF7, 0xFC, 0xF7, 0xFC, 0x0A, 0x00};

enum class piecekind : uint8_t {
    wait,    // nothing can be handed on until more bytes arrive
    text,    // the first length bytes are text for the editor
    frame,   // the first 300 bytes are a transfer frame
    ack,     // the first 12 bytes are the acknowledgement of a sent file
};

struct rxpiece {
    piecekind kind;
    int32_t length;   // 0 for wait
};

// The first piece of the len unprocessed bytes at p:
// - no F7 among them: all of them are text;
// - the first F7 is the last byte: wait (it may start a frame);
// - F7 FC that begins, as far as the bytes go, the 12-byte acknowledgement:
//   the bytes before it are text; at the front it waits until all 12 are
//   there, and then they are one piece of their own;
// - F7 followed by anything else but FE: the text runs up to and including
//   the byte behind the F7, so a GBK character with the lead byte F7 stays
//   whole;
// - F7 FE after other bytes: the bytes before it are text;
// - F7 FE at the front: wait for 300 bytes; with F7 FC at offsets 298 and
//   299 they are a frame, otherwise only the F7 FE is text, so that a run
//   that merely looks like the start of a frame does not swallow the frames
//   behind it.
rxpiece splitreceived(const uint8_t* p, int32_t len);

// How long bytes that wait for the rest of a frame are held when no new byte
// arrives: a frame's 300 bytes come in one write, so a start that stays
// incomplete this long is not going to be one.
constexpr int heldstartms = 1000;

// The first piece of bytes that have waited heldstartms with no new byte:
// as splitreceived, except that nothing waits any more. A lone F7 at the end
// goes out with the text before it, and an F7 FE at the front that has not
// grown into a frame is two bytes of text, so the text behind it shows.
rxpiece splitheld(const uint8_t* p, int32_t len);
