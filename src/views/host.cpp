/*
 * Gives views outside a window a host that declines events and draw requests and has no desktop.
 */
#include "views/host.h"
#include "base/status.h"

namespace {
struct nowindow : viewhost {
    void refresh() override {}
    void holdframe() override {}
    bool dispatch(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    bool requestdraw(view*) override { return false; }
    void flushpending() override {}
    int32_t surfacewidth() override { return 30; }
    platform* desktop() override { return nullptr; }
    statussink& status() override { return nostatus(); }
};
} // namespace

viewhost& nohost() {
    // Built on the first call, so it is ready even for views constructed during static
    // initialisation.
    static nowindow none;
    return none;
}
