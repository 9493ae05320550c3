// The checks the fuzz targets share.
#pragma once
#include "editor/editor.h"
#include <cstdio>
#include <cstdlib>

// Aborts with a message when an invariant fails; libFuzzer then keeps the
// input that caused it.
#define FUZZCHECK(cond)                                                                   \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

// The editor's own invariants: positions within the text, the line table
// ordered from 0 to length, the text zero behind its end, and the layout the
// same as a fresh full layout of the same text (ref is a spare editor with
// the same region, used for that comparison; null skips the comparison).
void checkeditor(const editor* e, editor* ref);
