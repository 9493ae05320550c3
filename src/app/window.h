// The drawing window: owns the surface that is presented 1:1, the list of
// views, and the router that turns input into events for them. It is the
// host every view asks for presentations, dialogs and the status bar
// (views/host.h).
#pragma once
#include "draw/region.h"
#include "draw/surface.h"
#include "views/host.h"
#include "views/view.h"
#include <atomic>
#include <cstdint>

constexpr int maxviews = 100;

class buttonbar;
class editor;
struct context;

class window : public viewhost {
public:
    // The context the window belongs to: its buttons run the context's
    // commands. Set by the context.
    context* owner = nullptr;
    ::surface surface;
    std::atomic<bool> busy{false};  // surface being reallocated: present nothing
    int32_t width = 10;
    int32_t height = 10;
    int32_t holdms = 0;             // how long holdframe keeps a frame up; 0 headless

    // Puts the surface on screen now (window thread) or soon (other threads).
    void refresh() override;
    // Gives the window a new size: the surface becomes w x h and white.
    void setsize(int32_t w, int32_t h);
    // Keeps what the last refresh showed on screen for holdms before drawing
    // goes on, so that a look meant to be seen (a pressed button) is seen.
    // Other threads may draw meanwhile.
    void holdframe() override;

    uint8_t rshiftdown = 0;          // right Shift went down alone; release awaited
    view* viewlist[maxviews] = {};
    int32_t viewcount = 0;
    buttonbar* bar = nullptr;
    view* inputview = nullptr;    // the input method; sees clicks and characters first
    editor* edit = nullptr;

    // Routes an event: the window's own handling of clicks and buttons, then
    // the registered views in order until one consumes it. Re-entrant.
    bool dispatch(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;

    // Appends a view to viewlist; ignored when null or the list is full.
    void registerview(view* v);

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
    bool requestdraw(view* v) override;
    void flushpending() override;
    int32_t surfacewidth() override { return width; }
    platform* desktop() override;
    statussink& status() override;
    view* pendingdraws[8] = {};   // views waiting for their draw
    int32_t pendingcount = 0;
};

