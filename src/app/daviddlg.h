// The main dialog's layout logic, free of any toolkit: what its initialisation
// creates and where, and how a size change re-lays everything out.
#pragma once
#include <cstdint>

class buttongroup;
class editview;
class pyinput;

class DavidDlg {
public:
    buttongroup* buttonbar = nullptr;
    editview* mainedit = nullptr;
    uint8_t ready = 0;

    // Creates the drawing window object and points mainwin at it.
    DavidDlg();
    // Lays out every view on a W x H client area and draws them. The platform
    // creates its window and starts the repaint timer around this call.
    void oninitdialog(int32_t w, int32_t h);
    // A new client size: re-lays out and redraws; nothing before oninitdialog.
    void onsize(int32_t w, int32_t h);
};

// The user closes the window: asks before a running file send is cut off,
// and offers to save a modified text. True when the process may end; false
// keeps the window. Window thread; takes the ui lock.
bool mayclose();

// The input-method view; set by the dialog's initialisation.
extern pyinput* mainpyinput;

// The surface height from which the editor has a place below the input strip.
constexpr int32_t editorminheight = 300;

// Places the editor below the input strip when the surface is at least
// editorminheight pixels high and enables it; otherwise disables it where it
// stands.
void placeeditor(editview* e);
