// The built-in input method's strip: the mode name, the width label, the
// letters typed so far and two numbered candidate lists. It sees every click,
// character and right-Shift gesture before the router and passes on what it
// does not use, in full-width form while the full-width mode is on.
#pragma once
#include "views/view.h"
#include <cstdint>

// One numbered candidate list: its text is each digit's label followed by
// that digit's candidate text ("0阿bskg 1啊kbsk ...").
class candidatelist : public view {
public:
    static constexpr int textsize = 200;
    char text[textsize] = {};
    int32_t firstdigit = 0;       // 0 and 5 for the first list, 6 and 9 for the second
    int32_t lastdigit = 5;
    int32_t cellwidth = 12;       // preferred width of one byte of text
    int32_t fitwidth = 12;        // width per byte used by the last draw
    int32_t lengths[10] = {};     // candidate text length per digit; 0 = none
    uint8_t* shown;               // the strip's "candidates are on display"

    // shown: the strip's flag that candidates are on display.
    candidatelist(int32_t first, int32_t last, uint8_t* shown);
    // Chooses a digit by its label character or by a click not below the
    // list: its leading GBK bytes go to the router as character events.
    bool event(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;
    void draw() override;
    // Every digit without a candidate: text becomes the labels alone.
    void clearcandidates();
    // Sets the candidate text of the digit whose label is `label` to the n
    // bytes at p; labels of other lists are ignored, and so is a text that
    // would not fit the buffer.
    void setcandidate(char label, const char* p, int32_t n);
};

// Full-width GBK pairs of the characters 0x20 to 0x7E.
extern const uint8_t (&fullwidthtable)[95][2];

// A character's wubi code (8 bytes, zero-padded) from the hint index; null
// for a number outside the table.
const uint8_t* hintcode(int32_t charnum);

// What typed letters become: themselves, or the letters of a pinyin or a
// wubi composition.
enum class imemode : int32_t { english, pinyin, wubi };

class imestrip : public view {
public:
    // Candidates are on display: digits, space, full stop, comma and clicks act on them.
    uint8_t candidatesshown = 0;
    // The next full-width double / single quotation mark is the opening one.
    uint8_t dquoteopen = 1;
    uint8_t squoteopen = 1;
    int32_t cellsize = 24;              // cell width of the strip's own texts; set by draw

    // The tables (see imetables.h) with their counts; empty until
    // readtables, which every lookup calls first.
    bool tablesread = false;
    const uint8_t* chartable = nullptr;
    int32_t charcount = 0;
    const uint8_t* pinyincodes = nullptr;
    const uint8_t* hintcodes = nullptr;
    const int32_t* pinyinchars = nullptr;
    const int32_t* hintchars = nullptr;
    const uint8_t* wubitext = nullptr;
    int32_t wubicount = 0;
    const int32_t* wubioffsets = nullptr;
    const uint8_t* wubicodes = nullptr;

    char composition[200] = {};         // typed letters, at most 7 in use
    int32_t scanpos = 0;                // pinyin index record after the last one shown
    char shownchars[6][2] = {};         // characters at digits 0..5 of the last pinyin page
    uint8_t fullwidth = 0;
    imemode mode = imemode::english;
    imemode lastmode = imemode::pinyin;   // the Chinese mode the right-Shift gesture returns to
    candidatelist* charlist;                 // digits 0..5
    candidatelist* wordlist;                 // digits 6..9

    // The strip across the window's width, lists placed and empty.
    imestrip();
    ~imestrip() override;

    bool event(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;
    void draw() override;
    // Takes the built-in tables into the fields above, once.
    void readtables();
    // Places the strip and both lists for the strip's current right edge.
    void layoutcandidates();

    // The lookups. pinyinpage fills the first list with the pinyin matches
    // from record p on and answers the new scan position; previouspage shows
    // the page before the one on display; associate fills the second list
    // with dictionary entries that begin with a character of the last page;
    // wubilookup fills both lists and answers true when exactly one entry has
    // the complete four-letter code. Each marks the candidates as shown.
    int32_t pinyinpage(int32_t p);
    void previouspage();
    void associate();
    bool wubilookup();

    static const char* modename(imemode m);

private:
    int32_t complen() const;
    uint64_t compword() const;
    void clearall();
    void nextmode();
    bool lookupafterletter(int32_t type, int32_t b, int32_t c, int32_t d, int32_t e);
    bool candidatestep(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    bool finalstep(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    void placepinyin(int32_t digit, int32_t record);
};
