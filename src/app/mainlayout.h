// The main window's layout, free of any toolkit: what its building creates
// and where, and how a size change re-lays everything out.
#pragma once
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

private:
    context& ctx;
};

// The user closes the window: asks before a running file send is cut off,
// and offers to save a modified text. True when the process may end; false
// keeps the window. Window thread; takes the ui lock.
bool mayclose(context& ctx);

// The surface height from which the editor has a place below the input strip.
constexpr int32_t editorminheight = 300;

// Places the editor below the input strip when the surface of height h is at
// least editorminheight pixels high and enables it; otherwise disables it
// where it stands. width: the surface's.
void placeeditor(editor* e, int32_t width, int32_t height);
