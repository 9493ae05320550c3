// Push buttons drawn on the surface and the bar that holds them.
#pragma once
#include "views/view.h"
#include <cstdint>

class button : public region {
public:
    char caption[52] = {};    // at most 49 bytes, always terminated
    int32_t cellheight = 24;
    uint8_t pressed = 0;      // drawn green while set
    uint8_t clicked = 0;      // hit by the click being handled

    virtual ~button() = default;
    virtual void draw();
};

constexpr int maxbuttons = 100;

class buttonbar : public view {
public:
    button* buttons[maxbuttons] = {};   // owned
    int32_t count = 0;

    buttonbar() = default;
    ~buttonbar() override;
    buttonbar(const buttonbar&) = delete;
    buttonbar& operator=(const buttonbar&) = delete;

    // Adds a button at the end; ignored when the bar is full.
    void addbutton(const char* caption);
    // Places the buttons across a width: 120 wide on a pitch of 144 (pixels of
    // the design, at the bar's scale) while that fits, otherwise shrunk in
    // proportion. The bar must be on its surface first.
    void layout(int32_t width);
    void draw() override;
    // A click on a button flashes it and raises 300 + its index.
    bool event(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;
};
