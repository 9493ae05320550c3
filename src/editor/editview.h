// The text editor: one fixed GBK buffer holding received text, typed text and
// loaded files, wrapped into display lines.
#pragma once
#include "views/amyview.h"
#include <cstdint>

constexpr int32_t textcapacity = 1000000;   // bytes of text (the text itself stays below)
constexpr int32_t maxlinestarts = 100000;   // entries of linestarts: at most 99,999 display lines

using sendfunction = void (*)(const char* bytes, uint32_t count);

class editview : public amyview {
public:
    int32_t sendfrom = 0;
    sendfunction sendfunc = nullptr;
    uint8_t enabled = 0;
    char* filename;            // 500 bytes
    int32_t ignoremoves = 10;
    int32_t cursor = 0;
    int32_t anchor = 0;
    uint8_t selecting = 0;
    char* text;                // textcapacity bytes
    char* savedtext;
    uint8_t* rxmarks;
    uint8_t* byteflags;
    int32_t length = 0;
    int32_t savedlength = 0;
    int32_t linecount = 0;
    int32_t* linestarts;       // maxlinestarts entries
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

    editview();
    ~editview() override;
    editview(const editview&) = delete;
    editview& operator=(const editview&) = delete;

    bool event(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;
    void draw() override;
    void wraplines();
    // Inserts received bytes in front of the text typed but not yet sent.
    void addreceived(const char* bytes, int32_t n);
};
