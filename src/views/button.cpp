/*
 * Draws framed push buttons and turns a left click on one into a numbered event sent through the
 * host. The bar owns its buttons, hands each its own surface before drawing it, and knows it by
 * position, so the order of adding fixes the event numbers. layout() replaces the provisional
 * places that addbutton() gives.
 */
#include "views/button.h"
#include "views/events.h"
#include "views/host.h"
#include "draw/surface.h"
#include <cstring>

void button::draw() {
    if (!target) return;
    int32_t w = right - left, h = bottom - top;
    target->color = pressed ? 0xFF00FF00 : 0xFFFFFFFF;
    fillview();
    target->color = 0xFF00FF00;
    // The frame is a one-pixel line of the design: wider at a larger scale,
    // growing inwards.
    for (int32_t i = 0, n = target->scale.line(); i < n; i++) {
        surfaceline(left + i, top + i, right - i, top + i);
        surfaceline(right - i, top + i, right - i, bottom - i);
        surfaceline(right - i, bottom - i, left + i, bottom - i);
        surfaceline(left + i, top + i, left + i, bottom - i);
    }
    target->color = 0xFF000000;
    int32_t len = int32_t(std::strlen(caption));
    if (len == 0) return;
    int32_t g = cellheight;
    int32_t c = g;
    // Each byte is reckoned half a cell wide. At scale 1, 11 bytes in cells of 24 need 132 of a
    // 120-wide button, over the limit of 118, so c becomes 236 / 11 = 21 and the text takes 115.
    if (g * len / 2 > w - px(2)) c = (2 * w - px(4)) / len;
    if (c < 2 || c > maxcellsize) return;
    int32_t ch = g == 0 ? c : g;
    if (ch < 2 || ch > maxcellsize) return;
    drawstring(w / 2 - (len * c) / 4, h / 2 - ch / 2, caption, c, ch);
}

buttonbar::~buttonbar() {
    for (int32_t i = 0; i < count; i++) delete buttons[i];
}

void buttonbar::addbutton(const char* caption) {
    if (count >= maxbuttons) return;
    button* b = new button;
    b->left = count * 144;
    b->right = b->left + 120;
    b->top = 32;
    b->bottom = 60;
    std::strncpy(b->caption, caption, 49);
    // strncpy writes no terminator when the caption has 49 bytes or more.
    b->caption[49] = 0;
    buttons[count++] = b;
}

void buttonbar::layout(int32_t width) {
    int32_t n = count;
    if (n == 0) return;
    // A button is five units wide on a pitch of six; a unit is 24 pixels of
    // the design while the bar fits the width.
    int32_t unit = px(24);
    // With a unit of 24, eleven buttons need 1584 pixels; in 1000, u becomes 1000 / 66 = 15,
    // giving buttons 75 wide on a pitch of 90. Heights do not shrink.
    int32_t u = n * 6 * unit < width ? unit : width / (6 * n);
    for (int32_t i = 0; i < n; i++) {
        button* b = buttons[i];
        b->left = i * 6 * u;
        b->right = b->left + 5 * u;
        b->top = px(32);
        b->bottom = px(60);
        b->cellheight = px(24);
    }
}

void buttonbar::draw() {
    // The buttons draw where the bar does.
    for (int32_t i = 0; i < count; i++) {
        buttons[i]->target = target;
        buttons[i]->draw();
    }
}

bool buttonbar::event(int32_t type, int32_t x, int32_t y, int32_t, int32_t, int32_t) {
    if (type != eventlbuttondown) return false;
    for (int32_t i = 0; i < count; i++) {
        button* b = buttons[i];
        b->clicked = 0;
        b->target = target;
        if (b->left < x && x < b->right && b->top <= y && y < b->bottom) {
            b->pressed = 1;
            b->clicked = 1;
            b->draw();
            // The green state must be presented before it is held. The dispatch comes last, so the
            // button is already white again when the event is handled.
            host->refresh();
            host->holdframe();
            b->pressed = 0;
            b->draw();
            host->refresh();
            if (b->clicked) host->dispatch(eventbutton + i, 0, 0, 0, 0, 0);
            return true;
        }
    }
    return false;
}
