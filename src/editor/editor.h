// The text editor: one fixed GBK buffer holding received text, typed text and
// loaded files, wrapped into display lines.
//
// Files of this part:
//   buffer.cpp  storage, edits, wrapping (full and incremental), scrollback
//   cursor.cpp  cursor operations, insertpoint, rangeend, deleteselection
//   render.cpp  draw, drawrow, showposition
//   input.cpp   event, keys, characters, buttons, Enter, addreceived
//   files.cpp   tidytext, load, save, clear, clipboard, messages
//
// Positions are byte offsets into text, 0..length. All operations expect the
// ui lock to be held; event, draw and addreceived take it themselves.
#pragma once
#include "base/plainfile.h"
#include "views/view.h"
#include <cstdint>
#include <functional>

// The fuzz build makes the editor small (LUMI_TEXTCAPACITY), so that a short
// input reaches the capacity and scrollback rules and a fresh text is cheap;
// everything else keeps the program's sizes.
#ifndef LUMI_TEXTCAPACITY
#define LUMI_TEXTCAPACITY 1000000
#endif
constexpr int32_t textcapacity = LUMI_TEXTCAPACITY;   // bytes of text (the text itself stays below)
constexpr int32_t maxlinestarts = textcapacity / 10;  // entries of linestarts: at most 99,999 display lines
constexpr int32_t maxtextlength = textcapacity - 1;   // 999,999
constexpr int32_t maxlines = maxlinestarts - 1;       // 99,999
// When received text has to drop scrollback, it drops this much more, so that
// a full buffer still takes a typed line: without it every drop would leave
// the text exactly full and the user could never answer the board.
constexpr int32_t typingroom = textcapacity / 16 < 4096 ? textcapacity / 16 : 4096;   // bytes
constexpr int32_t typinglines = maxlines / 16 < 64 ? maxlines / 16 : 64;             // display lines
// A drop rewrites the table of line starts, and once the text is full every
// received piece would need one: received text drops scrollback in steps of
// at least this much (and never less than the room for typing), so that a
// full text takes a piece at about the cost of an empty one.
constexpr int32_t scrollstep = textcapacity / 16;   // bytes (62,500)
constexpr int32_t scrolllines = maxlines / 16;      // display lines (6,249)
static_assert(LUMI_TEXTCAPACITY != 1000000 || (maxlinestarts == 100000 && typingroom == 4096 && typinglines == 64));
static_assert(scrollstep >= typingroom && scrolllines >= typinglines);

// Where typed lines go (the connection, a test's capture).
using sendfunction = std::function<void(const char* bytes, uint32_t count)>;

// What Enter does with a typed line, when the editor has an enterfunc.
enum class enteraction : uint8_t {
    astyped,   // the line and its line end (lineend) go to sendfunc as usual
    handled,   // the function has sent what was to be sent; the line counts as sent
    refused,   // the line is not sent and stays being typed, without a line end
};
// Given the typed line without its CR LF; on the window thread, ui lock held.
// For refused it writes why into message (cap bytes, GBK), which the editor
// shows once the line is back as it was.
constexpr int32_t entermessagecap = 160;
using enterfunction = std::function<enteraction(const char* typed, int32_t count, char* message, int32_t cap)>;


// Brings text to the editor's tidy form: every line end CR LF, every pair
// complete (a stray first byte is doubled), lone CRs dropped. Writes at most
// 2n bytes and a zero to out; answers the length up to the first zero byte,
// so a NUL in s ends the result.
int32_t tidytext(const char* s, int32_t n, char* out);


// The layout's mark on a byte of the text (editor::byteflags). Letters and
// everything else not listed here carry 0.
namespace byteflag {
constexpr uint8_t lead = 0x04;       // first byte of a two-byte character
constexpr uint8_t trail = 0x08;      // its second byte
constexpr uint8_t tab = 0x10;
constexpr uint8_t linefeed = 0x20;
} // namespace byteflag

// What loadtext made of a file.
enum class loadresult {
    failed = 0,    // it could not be read; nothing changed
    loaded = 1,
    refused = 2,   // too large, a path too long or not a regular file; nothing changed, message shown
};

class editor : public view {
public:
    int32_t sendfrom = 0;      // typed text not yet sent starts here
    // The first byte of a two-byte character whose second byte has not
    // arrived as a character event yet; 0 for none.
    uint8_t pendinglead = 0;
    sendfunction sendfunc = nullptr;
    // What a typed line ends with on the line (lineendbytes of the connect's
    // eol): every CR LF of the typed text goes to sendfunc as this. The text
    // itself keeps CR LF, its tidy form.
    const char* lineend = "\r\n";
    enterfunction enterfunc = nullptr;   // none: every typed line goes to sendfunc
    uint8_t enabled = 0;
    char* filename;            // pathcapacity bytes, zero-terminated
    int32_t ignoremoves = 10;
    int32_t cursor = 0;
    int32_t anchor = 0;
    uint8_t selecting = 0;
    char* text;                // textcapacity bytes; zero from length on
    char* savedtext;           // the text as last loaded or saved
    uint8_t* rxmarks;          // 1 where a received byte was placed
    uint8_t* byteflags;        // what each byte is in the layout: the flag values below
    int32_t length = 0;
    int32_t savedlength = 0;
    int32_t linecount = 0;
    int32_t* linestarts;       // linestarts[linecount] == length
    int32_t wrapcols = 0;
    int32_t viewrows = 0;
    int32_t firstline = 0;
    int32_t cellw = 12;
    int32_t cellh = 24;
    int32_t pitch = 30;
    uint32_t textcolor = 0xFF000000;
    uint32_t rxcolor = 0xFFFF0000;
    int32_t curcol = 0;
    int32_t curline = 0;

    editor();
    ~editor() override;

    bool event(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;
    void draw() override;

    // Lays the whole text out again from the region and the text. More than
    // 99,999 display lines do not fit: the last line then takes the rest.
    void wraplines();
    // Inserts received bytes in front of the text typed but not yet sent,
    // marks them received and asks for a redraw. Always takes them: when the
    // text would pass 999,999 bytes or 99,999 lines, whole display lines are
    // dropped from the start first, scrollstep bytes or scrolllines lines
    // more than the piece needs (never text typed and not yet sent). Any
    // thread.
    void addreceived(const char* bytes, int32_t n);
    // Backs the storage a stream fills with memory now (base/resident.h), so
    // that the first text received after a connect does not wait for it page
    // by page. Only the first call does anything. Ui lock held.
    void reserve();

    // Cursor operations. Positions and lines are clamped to the text.
    void cursortoline(int32_t o, int32_t l);   // byte offset o in display line l; no scrolling
    void cursortopos(int32_t q);               // position q, scrolled into view
    void cursortocell(int32_t c, int32_t r);   // column c of visible row r
    void scrolltoy(int32_t y);                 // firstline from a y on the scroll zone
    void stepline(bool down);                  // one display line, scrolling, drawing
    // Where text typed at the cursor goes; a line end under the cursor
    // becomes exactly CR LF first (anchor follows its byte).
    int32_t insertpoint();
    // End of a range whose last selected position is q.
    int32_t rangeend(int32_t q) const;
    // Removes the selection, or the character under the cursor.
    void deleteselection();
    // The display line holding position q (the last line for q == length).
    int32_t lineof(int32_t q) const;

    void drawrow(int32_t r);
    void showposition();

    // Files and clipboard.
    bool modified() const;
    // Writes the text to path through a temporary file renamed over it, so a
    // failure never destroys the old file. False when anything failed.
    bool writetext(const char* path);
    void savetext();
    // False (and a message) when the file could not be written; the editor
    // is then unchanged.
    bool saveas(const char* path);
    // Reads a file into the text, tidied (see loadresult).
    loadresult loadtext(const char* path);
    void savecommand();
    void opensaveas();
    void openload();
    void cleartext();
    void copyselection();
    void cutselection();
    void pasteclipboard();

    // Messages. Shows one in the left status pane and keeps it in a short
    // history; logged: whether it goes to the message log too (the position
    // line does not).
    void showmessage(const char* text, bool logged = true);
    // The last left-pane messages, newest first (back 0), for tests and
    // diagnostics; "" beyond what was kept.
    const char* message(int back) const;
    // "内容已满，最多999999字节" (the limit is maxtextlength): typed, pasted or
    // loaded text would not fit.
    void showtextfull();

private:
    static constexpr int historysize = 8;
    static constexpr size_t messagesize = pathcapacity + 200;   // a message with a whole path in it
    char history[historysize][messagesize] = {};
    int historynext = 0;

    // Storage: text, rxmarks and byteflags are windows of windowsize bytes
    // into allocations twice that size, so dropping scrollback from the front
    // moves a pointer instead of the whole buffer.
    char* textbase;
    uint8_t* rxbase;
    uint8_t* flagbase;
    int32_t window = 0;        // offset of the windows in their allocations
    int32_t* linebase;         // linestarts is a window of physmax + 2 entries into twice that
    int32_t linewindow = 0;    // offset of linestarts in linebase
    int32_t flagreach = 0;     // byteflags from here on are zero (never set since the last clear)
    int32_t* scratchstarts;    // new line starts while a layout is compared with the old one
    char* scratch;             // tidied text for clipboard and files, 2 * textcapacity + 1
    bool forcemodified = false;// scrollback was dropped since the last load or save
    bool reserved = false;     // reserve has backed the storage

    // What the layout in linestarts describes.
    int32_t layoutcols = -1;   // wrapcols it was made with; -1 none
    bool capped = false;       // lines beyond 99,999 were folded into the last
    int32_t truelines = 0;     // display lines the last layout really needed
    // Edits since the layout: text outside [dirtylo, dirtyhi) equals the laid
    // out text outside [dirtylo, dirtyhi - dirtydelta).
    bool dirty = false;
    int32_t dirtylo = 0, dirtyhi = 0, dirtydelta = 0;

    void insertbytes(int32_t p, const char* src, int32_t k);
    void removebytes(int32_t p, int32_t e);
    void noteedit(int32_t p, int32_t removed, int32_t inserted);
    // Lays out what changed since the last layout; true when the text needs
    // more than 99,999 display lines (the caller decides what to do).
    bool relayout();
    // relayout for edits that keep whatever they made: folds extra lines.
    void relayoutfold();
    void fold();
    void fulllayout();
    int32_t scan(int32_t j, int32_t i, bool resync);
    void dropfront(int32_t k);
    void dropforbytes(int32_t need);
    void dropforlines(int32_t limit = maxlinestarts - 1);
    int32_t pointfor(int32_t c, int32_t* delta) const;
    void settext(const char* s, int32_t n);
    void copyrange(int32_t& s, int32_t& e);

    // Input.
    bool mouse(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d);
    bool key(int32_t vk);
    bool character(int32_t code);
    bool button(int32_t type);
    void enter();
    // Hands typed text to sendfunc with its CR LFs as lineend.
    void sendtyped(const char* typed, int32_t n);
    void typebytes(const char* s, int32_t k);
    void backspace();
    void scrollfromzone(int32_t y);
    bool insertfits(int32_t extra) const;
    void full();
};
