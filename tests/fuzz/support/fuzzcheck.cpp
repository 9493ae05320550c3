// The editor's invariants, checked after every step of the editor, input
// method and receive targets. This file is built without comparison tracing:
// traced, the checks took a tenth of each input's time and taught the fuzzer
// nothing (a failing check stops the run anyway). Their branches stay
// covered.
#include "fuzzcheck.h"
#include <cstring>

void checkeditor(const editor* e, editor* ref) {
    FUZZCHECK(e->length >= 0 && e->length <= maxtextlength);
    FUZZCHECK(e->cursor >= 0 && e->cursor <= e->length);
    FUZZCHECK(e->anchor >= 0 && e->anchor <= e->length);
    FUZZCHECK(e->sendfrom >= 0 && e->sendfrom <= e->length);
    FUZZCHECK(e->savedlength >= 0 && e->savedlength <= maxtextlength);
    FUZZCHECK(e->linecount >= 1 && e->linecount <= maxlines);
    FUZZCHECK(e->linestarts[0] == 0);
    FUZZCHECK(e->linestarts[e->linecount] == e->length);
    for (int32_t i = 0; i < e->linecount; i++) FUZZCHECK(e->linestarts[i] <= e->linestarts[i + 1]);
    FUZZCHECK(e->text[e->length] == 0);
    FUZZCHECK(e->firstline >= 0);
    FUZZCHECK(std::strlen(e->filename) < 500);
    // No colour behind the end of the text.
    for (int32_t q = e->length; q < e->length + 16; q++) FUZZCHECK(e->colours[q] == 0);
    // The find line: whole characters looked for, and the match the cursor
    // is on a match, beginning on a character.
    const findline& f = e->find;
    FUZZCHECK(f.length >= 0 && f.length <= findcapacity && f.needle[f.length] == 0);
    FUZZCHECK(f.origin >= 0 && f.origin <= e->length);
    if (f.at >= 0) {
        FUZZCHECK(f.length > 0 && f.at + f.length <= e->length);
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        for (int32_t i = 0; i < f.length; i++) FUZZCHECK(fold(e->text[f.at + i]) == fold(f.needle[i]));
        int32_t q = 0;
        while (q < f.at) q += uint8_t(e->text[q]) >= 0x80 && q + 1 < e->length ? 2 : 1;
        FUZZCHECK(q == f.at);
    }
    if (!ref) return;
    ref->left = e->left;
    ref->top = e->top;
    ref->right = e->right;
    ref->bottom = e->bottom;
    ref->cellw = e->cellw;
    ref->pitch = e->pitch;
    std::memcpy(ref->text, e->text, size_t(e->length) + 1);
    if (ref->length > e->length) std::memset(ref->text + e->length, 0, size_t(ref->length - e->length));
    ref->length = e->length;
    ref->wraplines();
    FUZZCHECK(ref->linecount == e->linecount);
    FUZZCHECK(std::memcmp(ref->linestarts, e->linestarts, sizeof(int32_t) * size_t(e->linecount + 1)) == 0);
}
