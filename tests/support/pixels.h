// What a view shows: the pixels of its rectangle on the surface it draws on,
// row by row (the part inside the surface). A view without a surface shows
// nothing, and a test that looks at one has gone wrong: it fails.
#pragma once
#include "draw/surface.h"
#include "draw/region.h"
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

inline std::vector<uint32_t> pixelsof(const region* v) {
    std::vector<uint32_t> out;
    const surface* s = v->target;
    if (!s) {
        ADD_FAILURE() << "the view draws on no surface";
        return out;
    }
    for (int32_t y = v->top; y <= v->bottom; y++)
        for (int32_t x = v->left; x <= v->right; x++)
            if (x < s->width && y < s->height) out.push_back(s->rows[y][x]);
    return out;
}
