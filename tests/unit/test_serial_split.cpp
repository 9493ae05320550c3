// The splitting of received bytes into text and transfer frames, as a table:
// a byte sequence and the pieces the receive processing takes from it, one
// after the other, until a piece has to wait for more bytes.
#include "transfer/split.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using bytes = std::string;

bytes frame(char fill = 'x', uint8_t end1 = 0xF7, uint8_t end2 = 0xFC) {
    bytes f(300, fill);
    f[0] = char(0xF7);
    f[1] = char(0xFE);
    f[298] = char(end1);
    f[299] = char(end2);
    return f;
}

// "T5" = 5 bytes of text, "F" = a frame; the list ends where processing waits
// ("W3" = 3 bytes left waiting).
// held: the bytes have waited long enough that nothing waits any more.
std::vector<std::string> pieces(const bytes& in, bool held = false) {
    std::vector<std::string> out;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(in.data());
    int32_t used = 0, len = int32_t(in.size());
    for (;;) {
        rxpiece r = held ? splitheld(p + used, len - used) : splitreceived(p + used, len - used);
        if (r.kind == piecekind::wait) {
            EXPECT_EQ(r.length, 0);
            // Appended, not "W" + ...: GCC 12 warns falsely (-Wrestrict) there.
            std::string w = "W";
            out.push_back(w += std::to_string(len - used));
            return out;
        }
        EXPECT_GT(r.length, 0);
        std::string k = r.kind == piecekind::frame ? "F" : r.kind == piecekind::ack ? "A" : "T";
        out.push_back(k += std::to_string(r.length));
        if (r.kind == piecekind::frame) {
            EXPECT_EQ(r.length, 300);
        }
        used += r.length;
    }
}

struct splitcase {
    const char* what;
    bytes in;
    std::vector<std::string> out;
};

const bytes ack("\xF7\xFC\xF7\xFC\xF7\xFC\xF7\xFC\xF7\xFC\x0A\x00", 12);

TEST(SerialSplit, Table) {
    const std::vector<splitcase> cases = {
        {"nothing", "", {"W0"}},
        {"plain text goes out whole", "hello\r\n", {"T7", "W0"}},
        {"GBK text without F7", "\xD6\xD0\xCE\xC4 ok", {"T7", "W0"}},
        {"a lone F7 waits", "\xF7", {"W1"}},
        {"an F7 last makes the text before it wait too", "abc\xF7", {"W4"}},
        {"F7 and its second byte go with the text before them", "ab\xF7\xA1" "cd", {"T4", "T2", "W0"}},
        {"F7 pair at the front", "\xF7\xA1", {"T2", "W0"}},
        {"two F7 pairs in a row", "\xF7\xA1\xF7\xA2z", {"T2", "T2", "T1", "W0"}},
        {"text then the start of a frame", "ab\xF7\xFE" "12", {"T2", "W4"}},
        {"F7 FE with fewer than 300 bytes waits", "\xF7\xFE" + bytes(297, 'q'), {"W299"}},
        {"a frame", frame(), {"F300", "W0"}},
        {"text, frame, text", "hi" + frame() + "yo", {"T2", "F300", "T2", "W0"}},
        {"two frames back to back", frame('a') + frame('b'), {"F300", "F300", "W0"}},
        {"a frame carrying F7 bytes inside", frame(char(0xF7)), {"F300", "W0"}},
        {"the acknowledgement is a piece of its own", ack, {"A12", "W0"}},
        {"completion text, then the acknowledgement", "ok\n" + ack + "z", {"T3", "A12", "T1", "W0"}},
        {"part of the acknowledgement waits for the rest", "ok" + ack.substr(0, 7), {"T2", "W7"}},
        {"F7 FC that turns out not to be the acknowledgement is text", "\xF7\xFC\xF7\xFCxy", {"T2", "T2", "T2", "W0"}},
        {"the acknowledgement cut off by other bytes", ack.substr(0, 10) + "\x0A\x01", {"T2", "T2", "T2", "T2", "T2", "T2", "W0"}},
        // A run that only looks like a frame gives up its F7 FE as text; the
        // frame behind it is still found.
        {"wrong end marker", frame('z', 0xF7, 0xFD), {"T2", "T298", "W0"}},
        {"wrong end marker, then a real frame", frame('z', 0x00, 0xFC) + frame(), {"T2", "T298", "F300", "W0"}},
        {"a false start inside text, then a frame",
         "ab" + bytes("\xF7\xFE", 2) + bytes(10, 'c') + frame(),
         {"T2", "T2", "T10", "F300", "W0"}},
        {"false start with too few bytes behind it waits", "\xF7\xFE" + bytes(298, 'z').substr(0, 200), {"W202"}},
        {"frame cut short at the end", frame().substr(0, 299), {"W299"}},
    };
    for (const auto& c : cases) EXPECT_EQ(pieces(c.in), c.out) << c.what;
}

// Bytes that waited a second with no new byte: whatever would wait goes out
// as text, piece by piece, and whole frames stay frames.
TEST(SerialSplit, HeldBytesAreReleased) {
    bytes pairs;
    for (int i = 0; i < 100; i++) pairs += "\xF7\xFE";
    const std::vector<splitcase> cases = {
        {"nothing", "", {"W0"}},
        {"a lone F7", "\xF7", {"T1", "W0"}},
        {"text with an F7 last", "abc\xF7", {"T4", "W0"}},
        {"a frame start and a prompt", "\xF7\xFE" "login: ", {"T2", "T7", "W0"}},
        {"text, then a frame start", "ab\xF7\xFE" "12", {"T2", "T2", "T2", "W0"}},
        {"a frame start cut short", frame().substr(0, 299), {"T2", "T297", "W0"}},
        {"a flood of starts, then the closing line", pairs + "bye\r\n",
         std::vector<std::string>(100, "T2")},
        {"a whole frame is still a frame", frame() + "\xF7\xFE", {"F300", "T2", "W0"}},
    };
    for (auto c : cases) {
        if (c.out.size() == 100) {
            c.out.push_back("T5");
            c.out.push_back("W0");
        }
        EXPECT_EQ(pieces(c.in, true), c.out) << c.what;
    }
}

TEST(SerialSplit, FalseStartWithF7InsideFindsTheFrameThatFollows) {
    // 300 bytes from F7 FE whose own bytes 298/299 are wrong and which hide a
    // real frame starting at offset 150: only F7 FE is text, then the bytes
    // up to the real frame, then the frame itself.
    bytes run = bytes("\xF7\xFE", 2) + bytes(148, 'k') + frame() ;
    EXPECT_EQ(pieces(run), (std::vector<std::string>{"T2", "T148", "F300", "W0"}));
}

} // namespace
