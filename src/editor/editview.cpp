// Placeholder until the editor lands: keeps the program and the shell whole.
#include "editor/editview.h"
#include "draw/mysurface.h"
#include <cstring>

// Allocates six zeroed buffers, so text starts as an empty string matching length 0, and frees
// them on destruction; events return false, received bytes are ignored and drawing fills the view
// with white.
editview::editview() {
    filename = new char[500]();
    text = new char[textcapacity]();
    savedtext = new char[textcapacity]();
    rxmarks = new uint8_t[textcapacity]();
    byteflags = new uint8_t[textcapacity + 1]();
    linestarts = new int32_t[maxlinestarts + 1]();
}

editview::~editview() {
    delete[] filename;
    delete[] text;
    delete[] savedtext;
    delete[] rxmarks;
    delete[] byteflags;
    delete[] linestarts;
}

bool editview::event(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return false; }
// fillview takes no colour argument, so the surface's colour is set first.
void editview::draw() { cursurface->color = 0xFFFFFFFF; fillview(); }
void editview::wraplines() {}
void editview::addreceived(const char*, int32_t) {}
