// The one scale of a window: how large lumi's picture is drawn on a screen.
// Every size in lumi's layout is a length of its design, drawn for a 96-dpi
// screen at the user's text size of 100 %; px turns such a length into the
// screen's pixels. At 96 dpi and 100 % every length is itself, so the picture
// is exactly the design's.
#pragma once
#include <cstdint>

struct scale {
    int32_t dpi = 96;     // the screen's pixels per inch; 96 is Windows' 100 %
    int32_t zoom = 100;   // the user's text size on top of it, percent

    // A length of the design in the screen's pixels, rounded to the nearest
    // (halves away from zero). px(n) == n at 96 dpi and 100 %.
    int32_t px(int32_t length) const {
        int64_t n = int64_t(length) * dpi * zoom;
        return int32_t(n >= 0 ? (n + 4800) / 9600 : -((-n + 4800) / 9600));
    }
    // The width of a one-pixel line of the design: at least 1.
    int32_t line() const {
        int32_t w = px(1);
        return w < 1 ? 1 : w;
    }
    // The whole scale in percent: 150 for 144 dpi at 100 %.
    int32_t percent() const { return int32_t((int64_t(dpi) * zoom + 48) / 96); }
    bool operator==(const scale& o) const { return dpi == o.dpi && zoom == o.zoom; }
    bool operator!=(const scale& o) const { return !(*this == o); }
};
