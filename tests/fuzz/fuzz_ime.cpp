// The input method fed arbitrary character, click and key sequences: letters
// in every mode, the candidate keys (digits, space, full stop, comma), clicks
// on the mode and width labels and on the candidate lists, the right-Shift
// gesture with and without Ctrl. What it passes on reaches the router and the
// editor, whose invariants are checked after every step, as are the strip's
// own.
#include "app/bitmapwin.h"
#include "app/daviddlg.h"
#include "editor/editview.h"
#include "fuzzplatform.h"
#include "ime/pyinput.h"
#include <cstring>

namespace {

fuzzplatform* plat;
DavidDlg* dlg;

// Characters the strip acts on, weighted towards letters and candidate keys.
const int32_t routerkeys[] = {13, 37, 39, 8, 16, 65};
const char interesting[] = "abcdefghijklmnopqrstuvwxyz0123456789 .,;:'\"?!()<>[]{}-_=+\\/`~@#$%^&*|";

void checkstrip(const pyinput* p) {
    FUZZCHECK(p->mode >= 0 && p->mode <= 2);
    FUZZCHECK(p->lastmode >= 1 && p->lastmode <= 2);
    size_t n = strnlen(p->composition, sizeof p->composition);
    FUZZCHECK(n <= 7);
    for (size_t i = 0; i < n; i++) FUZZCHECK(p->composition[i] >= 'a' && p->composition[i] <= 'z');
    FUZZCHECK(p->scanpos >= 0 && p->scanpos <= p->charcount);
    for (const digiselview* l : {p->list1, p->list2}) {
        FUZZCHECK(strnlen(l->text, sizeof l->text) < sizeof l->text);
        for (int i = 0; i < 10; i++) FUZZCHECK(l->lengths[i] >= 0 && l->lengths[i] < digiselview::textsize);
    }
}

// A new strip width as a window resize lays it out, without rebuilding the
// window's surface (a reallocation per width). The views draw into the
// one-pixel stand-in that fuzzstart sets up, so any width costs the same.
void stripwidth(int32_t w) {
    if (mainpyinput->right == w) return;
    mainpyinput->right = w;
    mainpyinput->layoutcandidates();
    mainpyinput->draw();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzscratchdir(argc, argv);
    plat = fuzzstart(&dlg);
    dlg->onsize(420, 300);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2048) return -1;
    plat->reset();
    stripwidth(420);
    editview* e = fuzzresetedit();
    pyinput* p = mainpyinput;
    // Every input starts from the state after start-up: English, half width.
    p->mode = 0;
    p->lastmode = 1;
    p->fullwidth = 0;
    std::memset(p->composition, 0, sizeof p->composition);
    p->scanpos = 0;
    p->list1->clearcandidates();
    p->list2->clearcandidates();
    candidatesshown = 0;
    dquoteopen = 1;
    squoteopen = 1;
    pendinglead = 0;
    size_t i = 0;
    while (i < size) {
        uint8_t op = data[i++];
        uint8_t arg = i < size ? data[i++] : 0;
        switch (op % 8) {
        case 0:
        case 1:
        case 2:   // a character the strip knows something about
            mainwin->onchar(interesting[arg % (sizeof interesting - 1)], 1, 0);
            break;
        case 3:   // any character code
            mainwin->onchar(int32_t(arg), 1, 0);
            break;
        case 4: { // a click on the strip or just around it
            uint8_t y = i < size ? data[i++] : 0;
            mainwin->onlbuttondown(int32_t(arg) * 4 - 20, 56 + y % 40, 1);
            break;
        }
        case 5:   // the right-Shift gesture, with Ctrl when arg is odd
            mainwin->onkeydown(16, 1, 0x36, (arg & 1) ? -128 : 0);
            mainwin->onkeyup(16, 1, 0x36, (arg & 1) ? -128 : 0);
            break;
        case 6:   // a key press through the router (may end a composition)
            mainwin->onkeydown(routerkeys[arg % 6], 1, 0, 0);
            break;
        default:  // a new strip width
            stripwidth(150 + arg * 2);
            break;
        }
        checkstrip(p);
        checkeditor(e, nullptr);
    }
    plat->reset();
    return 0;
}
