// The escape-sequence filter: each kind of sequence, broken and endless
// ones, the 256-colour and RGB mapping, and real log lines of common board
// frameworks, all the same however the bytes are cut into reads; the held
// bytes' timeout; the room each call may use.
#include "options/escapes.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A colour as the expected texts write it: "{2}" green, "{d}" the received
// colour, "{b1}" bold red, "{d/4}" the received colour on blue.
std::string label(textcolour c) {
    std::string s = "{";
    if (c.bold) s += "b";
    s += c.fore == colourdefault ? "d" : std::to_string(c.fore);
    if (c.back != colournone) s += "/" + std::to_string(c.back);
    return s + "}";
}

// Feeds the reads to f at time now, checking each call's bounds, and
// answers the shown text with its colour changes written in.
std::string feed(escapefilter& f, const std::vector<std::string>& reads, int64_t now = 0) {
    std::string got;
    for (const std::string& r : reads) {
        int32_t n = int32_t(r.size());
        int32_t heldbefore = f.heldlength;
        std::vector<uint8_t> out(size_t(escapetextroom(n)));
        std::vector<colourchange> changes(size_t(escapechangeroom(n)));
        const uint8_t* in = reinterpret_cast<const uint8_t*>(r.data());
        escapeshown s = f.filter(in, n, now, out.data(), changes.data());
        EXPECT_TRUE(s.text == in || s.text == out.data());
        EXPECT_LE(s.length, n + heldbefore);
        EXPECT_LE(s.changes, escapechangeroom(n));
        EXPECT_LE(f.heldlength, escapelimit);
        int32_t at = 0;
        for (int32_t i = 0; i < s.changes; i++) {
            EXPECT_TRUE(i == 0 || changes[size_t(i)].at > changes[size_t(i - 1)].at);
            EXPECT_LT(changes[size_t(i)].at, s.length);
            got.append(reinterpret_cast<const char*>(s.text) + at, size_t(changes[size_t(i)].at - at));
            got += label(changes[size_t(i)].colour);
            at = changes[size_t(i)].at;
        }
        got.append(reinterpret_cast<const char*>(s.text) + at, size_t(s.length - at));
    }
    return got;
}

// What the bytes still held show when their time is up, after a '|'.
std::string flushed(escapefilter& f, int64_t now) {
    uint8_t out[escapelimit];
    colourchange change[1];
    escapeshown s = f.flush(now, out, change);
    EXPECT_LE(s.changes, 1);
    if (s.length == 0) return "";
    std::string got = "|";
    if (s.changes) got += label(change[0].colour);
    return got + std::string(reinterpret_cast<const char*>(s.text), size_t(s.length));
}

std::string whole(const std::string& in) {
    escapefilter f;
    std::string got = feed(f, {in});
    return got + flushed(f, escapetimeout);
}

// The result of in for every cut into two reads and for one byte a read
// must be the result of one read.
void samehowevercut(const std::string& in, const std::string& want) {
    for (size_t cut = 0; cut <= in.size(); cut++) {
        escapefilter f;
        std::string got = feed(f, {in.substr(0, cut), in.substr(cut)});
        got += flushed(f, escapetimeout);
        ASSERT_EQ(got, want) << "cut at " << cut;
    }
    escapefilter f;
    std::vector<std::string> bytes;
    for (char b : in) bytes.emplace_back(1, b);
    std::string got = feed(f, bytes);
    got += flushed(f, escapetimeout);
    ASSERT_EQ(got, want) << "byte by byte";
}

struct escapecase {
    std::string in, want;   // want: the shown text, colours as label writes them, '|' then what a flush shows
};

const std::string runawayparams(60, '0');   // "ESC[" + these + "31m" is 65 bytes

const escapecase cases[] = {
    // Colours.
    {"plain text\r\n", "plain text\r\n"},
    {"\x1b[31mred\x1b[0m plain", "{1}red{d} plain"},
    {"\x1b[1;31mX", "{b1}X"},
    {"\x1b[31ma\x1b[mb", "{1}a{d}b"},
    {"\x1b[31ma\x1b[;32mb", "{1}a{2}b"},   // an empty parameter resets
    {"\x1b[92mx\x1b[97my", "{10}x{15}y"},
    {"\x1b[31ma\x1b[39mb", "{1}a{d}b"},
    {"\x1b[1;33ma\x1b[22mb", "{b3}a{3}b"},
    {"\x1b[01;34mbin\x1b[00m/", "{b4}bin{d}/"},
    {"\x1b[44ma\x1b[101mb\x1b[49mc", "{d/4}a{d/9}b{d}c"},
    {"\x1b[1;37;41mALERT\x1b[0m!", "{b7/1}ALERT{d}!"},
    {"\x1b[4;31mx\x1b[7my", "{1}xy"},   // underline, inverse: ignored
    // 256 colours and RGB, to the nearest of the 16.
    {"\x1b[38;5;1mx", "{1}x"},
    {"\x1b[38;5;196mx", "{9}x"},
    {"\x1b[38;5;46mx", "{10}x"},
    {"\x1b[38;5;226mx", "{11}x"},
    {"\x1b[38;5;208mx", "{3}x"},   // orange: yellow is nearer than red
    {"\x1b[38;5;244mx", "{8}x"},
    {"\x1b[38;5;16mx\x1b[38;5;231my", "{0}x{15}y"},
    {"\x1b[48;5;21mx", "{d/4}x"},
    {"\x1b[38;2;255;0;0mx", "{9}x"},
    {"\x1b[38;2;0;0;0mx", "{0}x"},
    {"\x1b[38;2;250;250;250mx", "{15}x"},
    {"\x1b[48;2;0;205;0mx", "{d/2}x"},
    {"\x1b[38;5;196;1mx", "{b9}x"},   // the colour takes its values, 1 is bold again
    {"\x1b[38;5mx", "x"},             // values missing, too large: ignored
    {"\x1b[38;2;1;2mx", "x"},
    {"\x1b[38;5;300mx", "x"},
    {"\x1b[38;2;256;0;0mx", "x"},
    {"\x1b[38;5;99999999999mx", "x"},
    // The colon form.
    {"\x1b[38:5:196mx", "{9}x"},
    {"\x1b[38:2::255:0:0mx", "{9}x"},
    {"\x1b[38:2:0:255:0mx", "{10}x"},
    {"\x1b[38:5:196;1mx", "{b9}x"},
    {"\x1b[48:5:4;38:5:3mx", "{3/4}x"},
    {"\x1b[4:3;31mx", "{1}x"},   // curly underline
    // Changes without text between them make one change, or none.
    {"\x1b[31m\x1b[32mx", "{2}x"},
    {"\x1b[31m\x1b[32m\x1b[0mx", "x"},
    {"a\x1b[31m", "a"},
    {"\x1b[31ma\x1b[32m\x1b[31mb", "{1}ab"},
    // Private sequences ending in m are no colour.
    {"\x1b[>4;2mx", "x"},
    {"\x1b[?7mx", "x"},
    // Other control sequences: taken out.
    {"a\x1b[2Kb", "ab"},
    {"\x1b[2J\x1b[H", ""},
    {"x\x1b[10;20Hy", "xy"},
    {"\x1b[?1049h\x1b[?25l", ""},
    {"\x1b[2 q", ""},
    {"\x1b[1;2'zx", "x"},
    {"\x1b[5D\x1b[Knsh> ", "nsh> "},
    {"\x1b[6n", ""},
    // Strings: OSC with BEL and with ST, links, DCS, APC.
    {"\x1b]0;root@board: ~\x07$ ", "$ "},
    {"\x1b]0;title\x1b\\x", "x"},
    {"\x1b]8;;http://x.example/\x1b\\link\x1b]8;;\x1b\\", "link"},
    {"\x1b]0;\xc4\xe3\xba\xc3\x07x", "x"},
    {"\x1bPq#0;2;0;0;0\x1b\\x", "x"},
    {"\x1b_app\x1b\\\x1b^pm\x07\x1bXsos\x1b\\x", "x"},
    // Two-byte sequences and designations.
    {"\x1b" "7a\x1b" "8", "a"},
    {"\x1b" "c\x1b=\x1b>\x1bM\x1b" "D\x1b" "E", ""},
    {"\x1b\\x", "x"},
    {"\x1b(Bx\x1b)0y", "xy"},
    {"\x1b%G\x1b# 8x", "x"},
    // A lone ESC goes on as text.
    {"a\x1b\x01" "b", "a\x1b\x01" "b"},
    {"\x1b\x80\x81", "\x1b\x80\x81"},
    {"\x1b\x7f", "\x1b\x7f"},
    {"\x1b\r\n", "\x1b\r\n"},
    {"\x1b\x1b[31mx", "\x1b{1}x"},
    // Broken sequences: their bytes go on as text, the breaking byte is read again.
    {"\x1b[31\nx", "\x1b[31\nx"},
    {"\x1b[3\xc4\xe3", "\x1b[3\xc4\xe3"},
    {"\x1b[31\x1b[32mx", "\x1b[31{2}x"},
    {"\x1b[1 2m", "\x1b[1 2m"},   // a parameter after an intermediate
    {"\x1b(\x01", "\x1b(\x01"},
    {"\x1b]0;t\nx", "\x1b]0;t\nx"},
    {"\x1b]0;t\x1b[31mx", "\x1b]0;t{1}x"},   // the string's ESC begins the next sequence
    {"\x1b]0;t\x1b\x1b\\x", "\x1b]0;t\x1bx"},
    // Cut off by the end of the input: held, then shown by a flush.
    {"ab\x1b", "ab|\x1b"},
    {"\x1b[31", "|\x1b[31"},
    {"\x1b[31mab\x1b[3", "{1}ab|\x1b[3"},
    {"\x1b]0;ti", "|\x1b]0;ti"},
    {"\x1b]0;ti\x1b", "|\x1b]0;ti\x1b"},
    {"\x1b(", "|\x1b("},
    // 64 bytes are a sequence, 65 are text.
    {"\x1b[" + runawayparams.substr(1) + "31mx", "{1}x"},
    {"\x1b[" + runawayparams + "31mx", "\x1b[" + runawayparams + "31mx"},
    {"\x1b[" + runawayparams + "31m\x1b[32mx", "\x1b[" + runawayparams + "31m{2}x"},
    {"\x1b]" + std::string(61, 'a') + "\x07x", "x"},
    {"\x1b]" + std::string(62, 'a') + "\x07x", "\x1b]" + std::string(62, 'a') + "\x07x"},
    {"\x1b]" + std::string(62, 'a') + "b\x07x", "\x1b]" + std::string(62, 'a') + "b\x07x"},
    // The ST's ESC is the 64th byte: the string is text, ESC \ a sequence of its own.
    {"\x1b]" + std::string(61, 'a') + "\x1b\\x", "\x1b]" + std::string(61, 'a') + "x"},
    {"\x1b[" + std::string(62, '1'), "|\x1b[" + std::string(62, '1')},
};

TEST(EscapeFilter, EachKindOfSequenceHoweverTheReadsCut) {
    for (const escapecase& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(whole(c.in), c.want);
        samehowevercut(c.in, c.want);
    }
}

// Log lines as the frameworks print them.
const char* const espidf =
    "\x1b[0;32mI (29) boot: ESP-IDF v5.1.2 2nd stage bootloader\x1b[0m\n"
    "\x1b[0;32mI (312) cpu_start: Starting scheduler on PRO CPU.\x1b[0m\n"
    "D (318) heap_init: At 3FFAE6E0 len 00001920 (6 KiB): DRAM\n"
    "\x1b[0;33mW (1045) wifi: Haven't to connect to a suitable AP now!\x1b[0m\n"
    "\x1b[0;31mE (2051) spi_flash: Detected size(4096k) smaller than the size in the binary image header(8192k).\x1b[0m\n"
    "\x1b[0;32mI (2100) app: 温度正常 23.5C\x1b[0m\n";
const char* const espidfshown =
    "{2}I (29) boot: ESP-IDF v5.1.2 2nd stage bootloader{d}\n"
    "{2}I (312) cpu_start: Starting scheduler on PRO CPU.{d}\n"
    "D (318) heap_init: At 3FFAE6E0 len 00001920 (6 KiB): DRAM\n"
    "{3}W (1045) wifi: Haven't to connect to a suitable AP now!{d}\n"
    "{1}E (2051) spi_flash: Detected size(4096k) smaller than the size in the binary image header(8192k).{d}\n"
    "{2}I (2100) app: 温度正常 23.5C{d}\n";

const char* const zephyr =
    "*** Booting Zephyr OS build v3.5.0 ***\r\n"
    "[00:00:00.000,000] \x1b[0m<inf> main: Hello World! nrf52840dk\x1b[0m\r\n"
    "[00:00:00.003,000] \x1b[1;33m<wrn> i2c_nrfx_twim: ERROR 0x0bae0001\x1b[0m\r\n"
    "[00:00:01.250,000] \x1b[1;31m<err> main: sensor not ready\x1b[0m\r\n"
    "\r\x1b[1;32muart:~$ \x1b[mkernel threads\r\n"
    "\x1b[8D\x1b[J\x1b[1;32muart:~$ \x1b[m";
const char* const zephyrshown =
    "*** Booting Zephyr OS build v3.5.0 ***\r\n"
    "[00:00:00.000,000] <inf> main: Hello World! nrf52840dk\r\n"
    "[00:00:00.003,000] {b3}<wrn> i2c_nrfx_twim: ERROR 0x0bae0001{d}\r\n"
    "[00:00:01.250,000] {b1}<err> main: sensor not ready{d}\r\n"
    "\r{b2}uart:~$ {d}kernel threads\r\n"
    "{b2}uart:~$ ";   // the reset waits for text

// nsh's line editor redraws with cursor moves and erases; a coloured syslog.
const char* const nuttx =
    "NuttShell (NSH) NuttX-12.4.0\r\n"
    "nsh> \x1b[K"
    "l\x1b[Kls\x1b[K\x1b[2D\x1b[2C\r\n"
    "/:\r\n dev/\r\n proc/\r\n"
    "\x1b[31;1m[    1.020000] [ 3] [ ERROR] mmcsd: mmcsd_cardidentify failed\x1b[0m\r\n"
    "nsh> ";
const char* const nuttxshown =
    "NuttShell (NSH) NuttX-12.4.0\r\n"
    "nsh> "
    "lls\r\n"
    "/:\r\n dev/\r\n proc/\r\n"
    "{b1}[    1.020000] [ 3] [ ERROR] mmcsd: mmcsd_cardidentify failed{d}\r\n"
    "nsh> ";

// A progress bar redrawn over itself, a clear screen, a shell prompt with a
// title and ls's colours.
const char* const shell =
    "\r[#####     ]  50%\x1b[K\r[##########] 100%\x1b[K\n"
    "\x1b[2J\x1b[H"
    "\x1b]0;root@board: ~\x07\x1b[01;32mroot@board\x1b[00m:\x1b[01;34m~\x1b[00m# ls\r\n"
    "\x1b[0m\x1b[01;34mbin\x1b[0m  \x1b[01;32mrun.sh\x1b[0m  notes.txt\r\n";
const char* const shellshown =
    "\r[#####     ]  50%\r[##########] 100%\n"
    "{b2}root@board{d}:{b4}~{d}# ls\r\n"
    "{b4}bin{d}  {b2}run.sh{d}  notes.txt\r\n";

TEST(EscapeFilter, RealLogLinesHoweverTheReadsCut) {
    const escapecase logs[] = {
        {espidf, espidfshown},
        {zephyr, zephyrshown},
        {nuttx, nuttxshown},
        {shell, shellshown},
        {std::string(espidf) + zephyr + nuttx + shell,
         std::string(espidfshown) + zephyrshown + "{d}" + nuttxshown + shellshown},
    };
    for (const escapecase& c : logs) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(whole(c.in), c.want);
        samehowevercut(c.in, c.want);
    }
}

TEST(EscapeFilter, ColourCarriesAcrossReads) {
    escapefilter f;
    EXPECT_EQ(feed(f, {"\x1b[0;33mW (1) x: "}), "{3}W (1) x: ");
    EXPECT_EQ(feed(f, {"still yellow"}), "still yellow");
    EXPECT_EQ(feed(f, {"\x1b[0m"}), "");
    EXPECT_EQ(feed(f, {"\n"}), "{d}\n");
    EXPECT_EQ(f.colour, textcolour{});
}

TEST(EscapeFilter, PlainReadIsTheInputItself) {
    escapefilter f;
    const uint8_t plain[] = "no escapes here\r\n";
    uint8_t out[escapetextroom(17)];
    colourchange changes[escapechangeroom(17)];
    escapeshown s = f.filter(plain, 17, 0, out, changes);
    EXPECT_EQ(s.text, plain);
    EXPECT_EQ(s.length, 17);
    EXPECT_EQ(s.changes, 0);

    // A colour set at the end of one read applies from the next read's first byte.
    const uint8_t green[] = "\x1b[32m";
    s = f.filter(green, 5, 0, out, changes);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.changes, 0);
    s = f.filter(plain, 17, 0, out, changes);
    EXPECT_EQ(s.text, plain);
    ASSERT_EQ(s.changes, 1);
    EXPECT_EQ(changes[0].at, 0);
    EXPECT_EQ(changes[0].colour.fore, 2);

    // With bytes held the read is copied.
    const uint8_t escape[] = "\x1b";
    const uint8_t tab[] = "\tplain";
    f.filter(escape, 1, 0, out, changes);
    s = f.filter(tab, 6, 0, out, changes);
    EXPECT_EQ(s.text, out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), size_t(s.length)), "\x1b\tplain");
}

TEST(EscapeFilter, HeldBytesBecomeTextAfterTheTimeout) {
    struct timed {
        std::vector<std::pair<int64_t, std::string>> reads;
        int64_t flushat;   // -1: none
        std::string want;
    } cases[] = {
        {{{0, "ab\x1b"}}, escapetimeout - 1, "ab"},
        {{{0, "ab\x1b"}}, escapetimeout, "ab|\x1b"},
        {{{5000, "\x1b[3"}}, 5000 + escapetimeout, "|\x1b[3"},
        // A read that comes too late finds the held bytes already text.
        {{{0, "\x1b[3"}, {escapetimeout, "1mx"}}, -1, "\x1b[31mx"},
        {{{0, "\x1b[3"}, {escapetimeout - 1, "1mx"}}, -1, "{1}x"},
        // Each read starts the wait again.
        {{{0, "\x1b"}, {900, "]"}, {1800, "0;t"}}, 1800 + escapetimeout - 1, ""},
        {{{0, "\x1b"}, {900, "]"}, {1800, "0;t"}}, 1800 + escapetimeout, "|\x1b]0;t"},
        // Shown in the colour in force.
        {{{0, "\x1b[32m\x1b"}}, escapetimeout, "|{2}\x1b"},
        // The time may wrap round no clock; nothing held, nothing to flush.
        {{{0, "abc"}}, 1 << 30, "abc"},
    };
    for (const timed& c : cases) {
        escapefilter f;
        std::string got;
        for (const auto& [now, bytes] : c.reads) got += feed(f, {bytes}, now);
        if (c.flushat >= 0) got += flushed(f, c.flushat);
        EXPECT_EQ(got, c.want) << c.reads[0].second;
    }
}

TEST(EscapeFilter, DeadlineSaysWhenToFlush) {
    escapefilter f;
    EXPECT_EQ(f.deadline(), -1);
    feed(f, {"x\x1b["}, 700);
    EXPECT_EQ(f.deadline(), 700 + escapetimeout);
    feed(f, {"2"}, 900);
    EXPECT_EQ(f.deadline(), 900 + escapetimeout);
    feed(f, {"J"}, 950);
    EXPECT_EQ(f.deadline(), -1);
    EXPECT_EQ(flushed(f, 1 << 20), "");
}

TEST(EscapeFilter, FloodsOfColourCostNoRoom) {
    // Colour after colour with no text between: no change at all.
    std::string flood;
    for (int i = 0; i < 5000; i++) flood += i % 2 ? "\x1b[31m" : "\x1b[1;32m";
    escapefilter f;
    EXPECT_EQ(feed(f, {flood}), "");
    // A change for every shown byte: as many as the room allows, no more
    // (feed checks each call against escapechangeroom).
    std::string dense;
    for (int i = 0; i < 5000; i++) dense += i % 2 ? "\x1b[mx" : "\x1b[1mx";
    escapefilter g;
    std::string got = feed(g, {dense});
    EXPECT_EQ(std::count(got.begin(), got.end(), '{'), 5000);
    // Bytes held from the read before count as well.
    escapefilter h;
    feed(h, {"\x1b[" + std::string(61, '1')});
    got = feed(h, {"1"});
    EXPECT_EQ(got, "");
    got = feed(h, {"x"});   // the 65th byte: all held bytes become text
    EXPECT_EQ(got, "\x1b[" + std::string(62, '1') + "x");
}

TEST(EscapeFilter, ResetForgetsColourAndHeldBytes) {
    escapefilter f;
    feed(f, {"\x1b[1;31mred\x1b[4"});
    f.reset();
    EXPECT_EQ(f.heldlength, 0);
    EXPECT_EQ(feed(f, {"2mx"}), "2mx");
}

TEST(EscapeFilter, NearestColours) {
    struct rgbcase {
        int32_t r, g, b;
        uint8_t want;
    } rgbs[] = {
        {0, 0, 0, 0},       {205, 0, 0, 1},     {0, 205, 0, 2},      {205, 205, 0, 3},
        {0, 0, 238, 4},     {229, 229, 229, 7}, {127, 127, 127, 8},  {255, 0, 0, 9},
        {255, 255, 255, 15}, {92, 92, 255, 12},  {255, 165, 0, 3},    {30, 30, 30, 0},
    };
    for (const rgbcase& c : rgbs) EXPECT_EQ(nearestrgb(c.r, c.g, c.b), c.want) << c.r << "," << c.g << "," << c.b;
    for (int32_t i = 0; i < 16; i++) {
        EXPECT_EQ(nearestof256(i), i);
        EXPECT_EQ(nearestrgb(int32_t(palette[i] >> 16), int32_t(palette[i] >> 8 & 255), int32_t(palette[i] & 255)), i);
    }
    EXPECT_EQ(nearestof256(232), 0);    // the darkest grey
    EXPECT_EQ(nearestof256(255), 7);    // the lightest grey
    EXPECT_EQ(nearestof256(231), 15);   // the cube's white
    EXPECT_EQ(nearestof256(-1), 0);
    EXPECT_EQ(nearestof256(256), 0);
}

} // namespace
