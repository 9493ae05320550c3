// The built-in input method's strip: mode, width label, composition and two
// numbered candidate lists.
#pragma once
#include "views/amyview.h"
#include <cstdint>

class pyinput : public amyview {
public:
    int32_t cellsize = 24;
    pyinput();
    bool event(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;
    void draw() override;
    // Places the strip and both lists for the strip's current right edge.
    void layoutcandidates();
};
