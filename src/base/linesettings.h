// How a serial line is framed and driven: the rate, the data bits, the parity,
// the stop bits and the flow control a port is set to, the levels DTR and RTS
// are held at, the line end Enter sends and the reset pulse for boards whose
// reset pin hangs on DTR or RTS. Pure: words and flag values in, settings out,
// and back to words for the status bar and for tests.
//
// The words (lumi.txt, after the port and the rate):
//   8N1, 7E2, 8M1 ...   data bits 5-8, parity N O E M S (either case), stop bits 1 or 2
//   rtscts, xonxoff     flow control (none when neither is given)
//   dtr=on|off          DTR at connect (not given: as the driver leaves it)
//   rts=on|off          RTS at connect (not with rtscts: the driver drives it then)
//   eol=crlf|cr|lf|none what Enter sends after the typed text (crlf when not given)
//   reset=LINE[:MS]     what the menu's "复位目标板" pulses: LINE is dtr, rts,
//   reset=MS            dtr-rts, esp32 or esp32-boot; MS the pulse in ms (100
//                       when not given); a number alone pulses DTR
// Word names and values are lowercase; only the frame word's parity letter
// may be either case, since engineers write 8N1 as often as 8n1.
// The command line's flags take the same values: --databits 5..8,
// --parity none|odd|even|mark|space, --stopbits 1|2, --flow none|rtscts|xonxoff,
// --dtr on|off, --rts on|off, --eol crlf|cr|lf|none, --reset LINE[:MS].
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum class paritykind : uint8_t { none, odd, even, mark, space };
enum class flowkind : uint8_t { none, rtscts, xonxoff };

// What the system's port layer sets on an open port (base/serialport.h).
struct linesettings {
    int32_t baudrate = 0;                   // bits per second; > 0 on a port
    uint8_t bytesize = 8;                   // data bits: 5 to 8
    paritykind parity = paritykind::none;
    uint8_t stopbits = 1;                   // 1 or 2
    flowkind flow = flowkind::none;
};

// Both settings the same in every field.
bool sameline(const linesettings& a, const linesettings& b);

// Whether a port layer can be asked for s: 5-8 data bits, 1 or 2 stop bits,
// a known parity and flow, baudrate > 0.
bool linevalid(const linesettings& s);

// "8N1": data bits, parity letter (upper case), stop bits.
std::string frameword(const linesettings& s);

// The two modem control lines a program drives.
enum class modemline : uint8_t { dtr, rts };

// The level a control line is put at when the port opens.
enum class linelevel : uint8_t { keep, on, off };   // keep: as the driver leaves it

// What Enter sends after the typed text.
enum class lineend : uint8_t { crlf, cr, lf, none };

// Which lines a reset pulses (on = asserted, the pin driven low on a
// typical USB adapter). esp32: DTR off and RTS on for the time, so EN is
// low while IO0 stays high, then RTS off: the board restarts into its
// program, the usual auto-reset transistor pair. esp32boot: the same, but
// as EN rises IO0 is held low for espbootholdms, so the chip starts in its
// ROM download mode.
enum class resetkind : uint8_t { none, dtr, rts, dtrrts, esp32, esp32boot };

constexpr int32_t resetdefaultms = 100;     // the pulse when the word names no time
constexpr int32_t resetmaxms = 10000;       // a longer pulse is a typing error
constexpr int32_t espbootholdms = 50;       // IO0 held low after EN rises (esp32boot)

struct resetchoice {
    resetkind kind = resetkind::none;
    int32_t ms = resetdefaultms;            // 1 to resetmaxms
};

// Everything the line words and flags set. given says which of them were
// named (the given... bits), so that the command line can win over lumi.txt
// field by field.
struct lineoptions {
    linesettings line;                      // baudrate is not a word: left 0
    linelevel dtr = linelevel::keep;
    linelevel rts = linelevel::keep;
    lineend eol = lineend::crlf;            // what lumi has always sent
    resetchoice reset;
    uint32_t given = 0;
};

enum : uint32_t {
    givendatabits = 1u << 0,
    givenparity = 1u << 1,
    givenstopbits = 1u << 2,
    givenflow = 1u << 3,
    givendtr = 1u << 4,
    givenrts = 1u << 5,
    giveneol = 1u << 6,
    givenreset = 1u << 7,
};

// Copies into *to every field that from names (from.given); the rest of *to
// stays.
void mergelineoptions(const lineoptions& from, lineoptions* to);

// The flags and the words with a value.
enum class lineflag : uint8_t { databits, parity, stopbits, flow, dtr, rts, eol, reset };

// The flag's name without the dashes: "databits" for lineflag::databits.
const char* lineflagname(lineflag f);
// The flag for a name without the dashes ("parity"); false for any other.
bool findlineflag(const char* name, size_t n, lineflag* f);

// Reads the value of one flag into *o and marks it given. False, with *why
// (GBK) saying what the value should be, when it is not one of the values
// above; *o is unchanged then.
bool readlinevalue(lineflag f, const char* value, lineoptions* o, std::string* why);

// What one word of lumi.txt is to the line.
enum class wordresult {
    notmine,   // no line word: passed over (older and newer files keep working)
    taken,     // read into the options
    wrong,     // a line word with a value that cannot be: *why says why (GBK)
};

// One word (n bytes, no NUL needed) of lumi.txt. Line words are the frame
// word (a digit, a letter, a digit: "8N1"), "rtscts", "xonxoff", and
// "dtr=", "rts=", "eol=", "reset=" with a value. Anything else is notmine.
// A wrong word leaves *o unchanged.
wordresult readlineword(const char* word, size_t n, lineoptions* o, std::string* why);

// Flags and words that cannot go together: RTS set by hand or pulsed for a
// reset while rtscts gives it to the driver. "" when there is none, else the
// reason (GBK).
std::string lineconflict(const lineoptions& o);

// Reads the line words of lumi.txt into *o: text is the whole file
// (NUL-terminated), its first two words the port and the rate; a word is a
// run of bytes other than space, tab, CR and LF. Words that are not line
// words are passed over. A line word with a value that cannot be ("9N1",
// "dtr=yes") sets nothing; the first such word, with the reason, goes to
// *problem (GBK; "" when there is none). When rtscts comes with an RTS level
// or a reset that uses RTS, the flow control wins: those are dropped and
// *problem says so, unless it names a wrong word already.
void readlinewords(const char* text, lineoptions* o, std::string* problem);

// The given options as lumi.txt words, in a fixed order ("7E2 xonxoff dtr=off
// eol=lf reset=esp32:100"); readlineword reads them back to the same values.
// The frame word appears whole when any of its three parts was given.
std::string linewordstext(const lineoptions& o);

// The bytes Enter sends after the typed text: "\r\n", "\r", "\n" or "".
const char* lineendbytes(lineend e);

// A rate as typed (the port chooser, the command line): decimal digits only,
// 1 to 2147483647. False, *baud unchanged, for anything else.
bool readrate(const char* text, int32_t* baud);

// One step of a reset: put the two lines at these levels (keep: leave it),
// then wait waitms.
struct resetstep {
    linelevel dtr;
    linelevel rts;
    int32_t waitms;
};
constexpr int resetstepsmax = 3;

// The steps of a reset, into steps (room for resetstepsmax); answers their
// count, 0 for resetkind::none. Every pulsed line ends released (off); a
// caller that wants dtr=on or rts=on afterwards sets it again.
int resetsteps(const resetchoice& r, resetstep* steps);
