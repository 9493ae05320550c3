// What a view shows: the pixels of its rectangle on the current surface, row
// by row (the part inside the surface).
#pragma once
#include "draw/mysurface.h"
#include "draw/myview.h"
#include <cstdint>
#include <vector>

inline std::vector<uint32_t> pixelsof(const myview* v) {
    std::vector<uint32_t> out;
    for (int32_t y = v->top; y <= v->bottom; y++)
        for (int32_t x = v->left; x <= v->right; x++)
            if (x < cursurface->width && y < cursurface->height) out.push_back(cursurface->rows[y][x]);
    return out;
}
