// The whole window built as start-up builds it, on the null desktop, for
// tests: a context of its own, laid out on a w x h client area (at a scale,
// when one is given). Destroying
// the start closes its port, ends its threads and frees everything.
#pragma once
#include "app/context.h"
#include "platform/null/nulldesktop.h"
#include <memory>

using headless = nulldesktop;

struct teststart {
    nulldesktop desktop;
    context ctx{&desktop};
    explicit teststart(int w = 850, int h = 578, const scale& sc = scale{}) {
        ctx.layout.rescale(sc);
        ctx.layout.build(w, h);
    }
    window& win() { return ctx.win; }
    editor& edit() { return *ctx.win.edit; }
};

inline std::unique_ptr<teststart> startheadless(int w = 850, int h = 578) {
    return std::make_unique<teststart>(w, h);
}
