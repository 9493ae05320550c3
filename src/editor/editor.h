// The text editor: one fixed GBK buffer holding received text, typed text and
// loaded files, wrapped into display lines.
//
// Files of this part:
//   buffer.cpp    storage, edits, wrapping (full and incremental), scrollback
//   cursor.cpp    cursor operations, insertpoint, rangeend, deleteselection
//   render.cpp    draw, drawrow, showposition, the colours of received text
//   input.cpp     event, keys, characters, buttons, Enter, addreceived
//   files.cpp     tidytext, load, save, clear, clipboard, messages
//   find.cpp      the find line (Ctrl+F, F3), its matches and status line
//   findtext.cpp  finding a needle in GBK text (findtext.h)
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

// The colour of a received byte as the board's escape sequences set it,
// kept for each position in editor::colours beside the text and moved with
// its byte by edits. 0 is received text's own colour (rxcolor) on the
// editor's white; typed text has no colour of its own.
namespace colourmark {
constexpr uint16_t foremask = 0x001F;   // 0: rxcolor; 1 + c: colour c of the 16 (0-7, and 8-15 their bright forms)
constexpr int backshift = 5;
constexpr uint16_t backmask = 0x03E0;   // 0: no background; 1 + c
constexpr uint16_t bold = 0x0400;
// c and b are 0..15, or -1 for none.
constexpr uint16_t make(int32_t c, int32_t b, bool isbold) {
    return uint16_t((c >= 0 && c < 16 ? c + 1 : 0) | (b >= 0 && b < 16 ? (b + 1) << backshift : 0) |
                    (isbold ? bold : 0));
}
} // namespace colourmark

// From byte at of a received piece on, up to the next run, its bytes take
// the colour mark.
struct colourrun {
    int32_t at;
    uint16_t mark;
};

// How the 16 colours are drawn: the shade of text in colour c (0..15) on
// the editor's white, or on a background (behind), and the background of
// colour c. 0xAARRGGBB.
uint32_t colourshade(int32_t c, bool behind);
uint32_t colourtint(int32_t c);
constexpr uint32_t matchback = 0xFFFFF0A0;     // behind a match of the find line
constexpr uint32_t currentback = 0xFFFFD890;   // behind the match the cursor is on
constexpr uint32_t currentline = 0xFFE07000;   // under it

constexpr int32_t findcapacity = 200;    // bytes of the text looked for
constexpr int32_t findshowncap = 8192;   // matches marked on one screen; any more are not

// The find line at the foot of the editor (Ctrl+F): what is looked for and
// where the last search left the cursor.
struct findline {
    bool open = false;
    char needle[findcapacity + 1] = {};   // whole characters, zero-terminated
    int32_t length = 0;
    int32_t at = -1;          // where the match the cursor is on begins; -1: none
    int32_t origin = 0;       // the cursor when the line opened: typing searches on from there
    bool fresh = false;       // the needle is the one shown at opening: a typed character replaces it
    bool wrapped = false;     // the last search went on from the other end of the text
    bool backward = false;    // ... and it went backward
    bool swallowescape = false;   // the Esc key closed the line: its character is no text
    uint8_t lead = 0;         // the first byte of a character typed into the needle, waiting for its second
    uint32_t counted = ~0u;   // the editor's editcount when note was made
    char note[findcapacity + 80] = {};   // the status line while the line is open
};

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
    uint16_t* colours;         // the colourmark of each position's byte; 0 from length on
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
    findline find;
    uint32_t editcount = 0;    // counts the changes of the text (find recounts after one)

    editor();
    ~editor() override;

    bool event(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;
    void draw() override;
    // A draw asked for by received text: only what changed (redraw).
    void drawchanged() override { redraw(); }
    // Draws again only the display rows whose look changed since the last
    // draw or redraw (a typed-into row, the rows the cursor left and
    // reached), and the first row when its top pixels are no longer what
    // the editor left there (the input-method strip above shares a pixel
    // row with it, and the first row's strokes reach into the strip). A
    // scroll by fewer lines than the view holds moves the rows' pixels
    // (surface::moverows, which the screen then copies too) and draws the
    // rows it brings in and those the scroll thumb crosses. The whole view
    // (draw) when the view itself changed otherwise: a new layout or scale,
    // a longer scroll, the find line open. The picture left on the surface is the one draw would
    // leave, so a key costs the rows it changed, here and in the presenter's
    // comparison with the screen. Keys, characters and clicks draw with it.
    void redraw();
    // redraw draws the whole view every time, as a picture to compare with.
    bool alwayswhole = false;

    // Lays the whole text out again from the region and the text. More than
    // 99,999 display lines do not fit: the last line then takes the rest.
    void wraplines();
    // Inserts received bytes in front of the text typed but not yet sent,
    // marks them received and asks for a redraw. Always takes them: when the
    // text would pass 999,999 bytes or 99,999 lines, whole display lines are
    // dropped from the start first, scrollstep bytes or scrolllines lines
    // more than the piece needs (never text typed and not yet sent). Any
    // thread.
    // With runs (count of them, at increasing offsets into bytes): the
    // colours the escape sequences gave the piece; bytes before the first
    // run have none. While the find line is open, a cursor before the end
    // stays where it is, and with it the view.
    void addreceived(const char* bytes, int32_t n, const colourrun* runs = nullptr, int32_t count = 0);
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
    // The position line, or while the find line is open its status.
    void showposition();

    // The find line. openfind (Ctrl+F) opens it, the last needle shown and
    // replaced by the first character typed, or the selection when it lies
    // on one line; findstep (Enter, F3; Shift: backward) goes to the next
    // or the previous match, round the end of the text with a note;
    // closefind (Esc) leaves the cursor on the match. Typed characters, the
    // input method's among them, go into the needle while it is open.
    void openfind();
    void findstep(bool forward);
    void closefind();
    // The matches that show in the view now, at increasing positions, at
    // most cap of them (the search looks only as far as the view reaches).
    int32_t visiblematches(int32_t* starts, int32_t cap) const;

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
    uint16_t* colourbase;
    // No colour was ever written: the colour windows are zero and the edits
    // leave them alone (a board without colours costs their memory nothing).
    bool coloured = false;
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

    // Drawing.
    int32_t* onscreen;           // findshowncap: the matches on screen, found by draw
    int32_t onscreencount = 0;
    uint32_t backgroundat(int32_t q) const;   // 0: none
    uint32_t glyphcolour(int32_t q, bool behind) const;
    void drawbackgrounds(int32_t r, int32_t q, int32_t end, int32_t lastcol);
    void drawfindline();
    int32_t findrows() const { return find.open ? 1 : 0; }
    // What the last draw or redraw showed, so that redraw finds what
    // changed: the view as a whole (rowlooks are meaningless when it
    // differs) and a hash of everything drawrow reads for each row.
    struct viewlook {
        const surface* target = nullptr;
        int32_t left = 0, top = 0, right = 0, bottom = 0, surfacewidth = 0, surfaceheight = 0;
        int32_t cellw = 0, cellh = 0, pitch = 0, wrapcols = 0, viewrows = 0;
        int64_t first = 0;   // the first line in view, counted from the first ever received
        int32_t dpi = 0, zoom = 0;
        uint32_t textcolor = 0, rxcolor = 0;
        int32_t thumb = 0;   // the scroll thumb's place; -1 none
        bool coloured = false;
        bool operator==(const viewlook& o) const;
    };
    static constexpr int32_t maxlookrows = 512;   // a taller view is drawn whole
    int64_t droppedlines = 0;       // lines dropped from the front so far
    viewlook lastlook;
    bool shownvalid = false;        // lastlook and rowlooks describe the surface
    uint64_t rowlooks[maxlookrows] = {};
    viewlook currentlook() const;
    uint64_t rowlook(int32_t r) const;
    void noteshown();               // after a whole draw
    // The pixels of the top of the view and just above it, as the last
    // draw left them: others draw there too.
    uint64_t showntop = 0;
    uint64_t toplook() const;
    void shownnow();                // after any draw
    // The lines the view scrolled by since the last draw when it can move
    // its pixels instead (nothing else of the look changed), else 0.
    int32_t movable(const viewlook& now) const;
    // Moves the rows' pixels and looks by that many lines; sets force for
    // the rows to draw again.
    void moverows(int32_t lines, bool* force);
    int32_t thumbplace() const;     // -1 when the text fits the view
    void drawthumb(int32_t from, int32_t to);   // its pixel rows within [from, to)

    // The find line.
    bool shifted() const;
    int32_t knownstart(int32_t q) const;
    void keepmatch();
    void search(int32_t from, bool forward);
    void findnote();
    bool findkey(int32_t vk);
    bool findcharacter(int32_t code);
    void findappend(const char* s, int32_t k);
};
