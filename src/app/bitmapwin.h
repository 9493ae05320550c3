// The drawing window: owns the surface that is presented 1:1, the list of
// views, and the router that turns input into events for them.
#pragma once
#include "draw/myview.h"
#include "draw/mysurface.h"
#include "views/amyview.h"
#include <atomic>
#include <cstdint>

class buttongroup;
class editview;

class mybitmapwin {
public:
    mysurface surface;
    std::atomic<bool> busy{false};  // surface being reallocated: present nothing
    int32_t width = 10;
    int32_t height = 10;
    int32_t holdms = 0;             // how long holdframe keeps a frame up; 0 headless

    virtual ~mybitmapwin() = default;
    // Puts the surface on screen now (window thread) or soon (other threads).
    virtual void refresh();
    // Gives the window a new size: the surface becomes w x h and white.
    void setsize(int32_t w, int32_t h);
    // Keeps what the last refresh showed on screen for holdms before drawing
    // goes on, so that a look meant to be seen (a pressed button) is seen.
    // Other threads may draw meanwhile.
    void holdframe();
};

constexpr int maxviews = 100;

class amybitmapwin : public mybitmapwin {
public:
    uint8_t rshiftdown = 0;          // right Shift went down alone; release awaited
    amyview* viewlist[maxviews] = {};
    int32_t viewcount = 0;
    myview* statusbar = nullptr;
    buttongroup* buttonbar = nullptr;
    amyview* inputview = nullptr;    // the input method; sees clicks and characters first
    editview* mainedit = nullptr;

    // Routes an event: the window's own handling of clicks and buttons, then
    // the registered views in order until one consumes it. Re-entrant.
    virtual bool dispatch(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);

    // Appends a view to viewlist; ignored when null or the list is full.
    void registerview(amyview* v);

    // Input as the platform delivers it, already in the event values.
    // Each takes the ui lock.
    void onlbuttondown(int32_t x, int32_t y, int32_t flags);
    void onmousemove(int32_t x, int32_t y, int32_t flags);
    void onmousewheel(int32_t sx, int32_t sy, int32_t flags, int32_t delta);
    void onkeydown(int32_t vk, int32_t repeat, int32_t keyflags, int32_t ctrlstate);
    void onchar(int32_t code, int32_t repeat, int32_t keyflags);
    void onkeyup(int32_t vk, int32_t repeat, int32_t keyflags, int32_t ctrlstate);

    // Drawing that nobody can see before it is overwritten need not be done:
    // a thread that changes a view at a high rate asks for its draw here, and
    // the draw runs once, just before the next presentation (flushpending,
    // called by the paint path with the ui lock held). An immediate message
    // for the left pane flushes first, so that pane shows messages in order.
    void requestdraw(amyview* v);
    void flushpending();
    amyview* pendingdraws[8] = {};   // views waiting for their draw
    int32_t pendingcount = 0;
};

// The one drawing window; set when the main dialog is constructed.
extern amybitmapwin* mainwin;
