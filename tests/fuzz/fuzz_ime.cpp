// The input method fed arbitrary character, click and key sequences: letters
// in every mode, the candidate keys (digits, space, full stop, comma), clicks
// on the mode and width labels and on the candidate lists, the right-Shift
// gesture with and without Ctrl. What it passes on reaches the router and the
// editor, whose invariants are checked after every step, as are the strip's
// own.
#include "app/window.h"
#include "app/mainlayout.h"
#include "editor/editor.h"
#include "fuzzplatform.h"
#include "ime/imestrip.h"
#include <cstring>

namespace {

fuzzplatform* plat;
mainlayout* dlg;
window* win;

// Characters the strip acts on, weighted towards letters and candidate keys.
const int32_t routerkeys[] = {13, 37, 39, 8, 16, 65};
const char interesting[] = "abcdefghijklmnopqrstuvwxyz0123456789 .,;:'\"?!()<>[]{}-_=+\\/`~@#$%^&*|";

void checkstrip(const imestrip* p) {
    FUZZCHECK(int(p->mode) >= 0 && int(p->mode) <= 2);
    FUZZCHECK(p->lastmode == imemode::pinyin || p->lastmode == imemode::wubi);
    size_t n = strnlen(p->composition, sizeof p->composition);
    FUZZCHECK(n <= 7);
    for (size_t i = 0; i < n; i++) FUZZCHECK(p->composition[i] >= 'a' && p->composition[i] <= 'z');
    FUZZCHECK(p->scanpos >= 0 && p->scanpos <= p->charcount);
    for (const candidatelist* l : {p->charlist, p->wordlist}) {
        FUZZCHECK(strnlen(l->text, sizeof l->text) < sizeof l->text);
        for (int i = 0; i < 10; i++) FUZZCHECK(l->lengths[i] >= 0 && l->lengths[i] < candidatelist::textsize);
    }
}

// A new strip width as a window resize lays it out, without rebuilding the
// window's surface (a reallocation per width). The views draw into the
// one-pixel stand-in that fuzzstart sets up, so any width costs the same.
void stripwidth(int32_t w) {
    if (dlg->ime->right == w) return;
    dlg->ime->right = w;
    dlg->ime->layoutcandidates();
    dlg->ime->draw();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzscratchdir(argc, argv);
    fuzzapp& app = fuzzstart();
    plat = &app.desktop;
    dlg = &app.ctx.layout;
    win = &app.ctx.win;
    dlg->onsize(420, 300);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2048) return -1;
    plat->reset();
    stripwidth(420);
    editor* e = fuzzresetedit();
    imestrip* p = dlg->ime;
    // Every input starts from the state after start-up: English, half width.
    p->mode = imemode::english;
    p->lastmode = imemode::pinyin;
    p->fullwidth = 0;
    std::memset(p->composition, 0, sizeof p->composition);
    p->scanpos = 0;
    p->charlist->clearcandidates();
    p->wordlist->clearcandidates();
    p->candidatesshown = 0;
    p->dquoteopen = 1;
    p->squoteopen = 1;
    e->pendinglead = 0;
    size_t i = 0;
    while (i < size) {
        uint8_t op = data[i++];
        uint8_t arg = i < size ? data[i++] : 0;
        switch (op % 8) {
        case 0:
        case 1:
        case 2:   // a character the strip knows something about
            win->onchar(interesting[arg % (sizeof interesting - 1)], 1, 0);
            break;
        case 3:   // any character code
            win->onchar(int32_t(arg), 1, 0);
            break;
        case 4: { // a click on the strip or just around it
            uint8_t y = i < size ? data[i++] : 0;
            win->onlbuttondown(int32_t(arg) * 4 - 20, 56 + y % 40, 1);
            break;
        }
        case 5:   // the right-Shift gesture, with Ctrl when arg is odd
            win->onkeydown(16, 1, 0x36, (arg & 1) ? -128 : 0);
            win->onkeyup(16, 1, 0x36, (arg & 1) ? -128 : 0);
            break;
        case 6:   // a key press through the router (may end a composition)
            win->onkeydown(routerkeys[arg % 6], 1, 0, 0);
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
