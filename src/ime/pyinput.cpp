// Placeholder until the input method lands: passes everything to the router.
#include "ime/pyinput.h"
#include "app/bitmapwin.h"

pyinput::pyinput() { top = 60; bottom = 90; }
bool pyinput::event(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    return mainwin ? mainwin->dispatch(type, a, b, c, d, e) : false;
}
void pyinput::draw() { clearview(); }
void pyinput::layoutcandidates() { top = 60; bottom = 90; }
