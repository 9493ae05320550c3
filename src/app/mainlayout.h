// The main window's layout, free of any toolkit: what its building creates
// and where, and how a size change re-lays everything out.
#pragma once
#include "draw/scale.h"
#include <cstdint>
#include <memory>

class buttonbar;
class editor;
class imestrip;
struct context;

class mainlayout {
public:
    buttonbar* bar = nullptr;       // owned, as the two below
    editor* edit = nullptr;
    imestrip* ime = nullptr;
    uint8_t ready = 0;

    explicit mainlayout(context& ctx);
    ~mainlayout();
    mainlayout(const mainlayout&) = delete;
    mainlayout& operator=(const mainlayout&) = delete;

    // Lays out every view on a W x H client area and draws them. The platform
    // creates its window and starts the repaint timer around this call.
    void build(int32_t w, int32_t h);
    // A new client size: re-lays out and redraws; nothing before build.
    void onsize(int32_t w, int32_t h);
    // A new scale (the screen's dpi, the user's text size): every view is
    // laid out and drawn anew at it, on the same surface; the text wraps
    // again and the cursor's line stays in view. Before build it only sets
    // the scale build lays out at. Window thread; takes the ui lock.
    void rescale(const ::scale& sc);
    // The user's text size, zoommin..zoommax percent (options/optionset.h;
    // clamped), on top of the screen's scale; shown in the status bar once
    // the window is built.
    void setzoom(int32_t zoom);

private:
    // Places every view for the surface's size and scale and draws them all
    // (ui lock held).
    void placeall();
    context& ctx;
};

// The user closes the window: asks before a running file send is cut off,
// and offers to save a modified text. True when the process may end; false
// keeps the window. Window thread; takes the ui lock.
bool mayclose(context& ctx);

// The text sizes Ctrl+= and Ctrl+- step through, percent.
constexpr int32_t zoomsteps[] = {75, 90, 100, 110, 125, 150, 175, 200, 250, 300};

// The next text size up (larger) or down from zoom along zoomsteps; a size
// between two steps goes to the next step that way, and the ends stay.
int32_t zoomstep(int32_t zoom, bool larger);

// The surface height from which the editor has a place below the input strip,
// in pixels of the design (scale.h).
constexpr int32_t editorminheight = 300;

// The smallest client area the shells let the window take at a scale: 400 x
// 300 pixels of the design at the screen's scale (the user's text size left
// out), and at least as high as the strip, the bar, the input strip and one
// line of text at the text size, so that the editor keeps its place.
void minimumsize(const ::scale& sc, int32_t* w, int32_t* h);

// Places the editor below the input strip when the surface of height h is at
// least editorminheight pixels of the design high at the screen's scale (the
// user's text size left out) and one line of text fits below the strip, and
// enables it; otherwise disables it where it stands. width: the surface's.
void placeeditor(editor* e, int32_t width, int32_t height);
