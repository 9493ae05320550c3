// Renders the stroke font in data/font with the program's own rasteriser
// (region::drawglyph), for the contact sheet and the recognisability check.
//
//   fontrender sheet  DATADIR OUT.pgm      every glyph on a grid, labelled by code
//   fontrender glyphs DATADIR OUT.raw SIZE each glyph alone in a SIZE x SIZE cell
//                                          (one byte a pixel, 1 = ink), glyph order
//   fontrender text DATADIR OUT.pgm CW CH LINE...
//                                          GBK lines drawn with drawstring in
//                                          cw x ch cells, as the program shows text
//
// The tables are read from DATADIR, not from the copy compiled into the
// program, so a freshly generated font can be looked at before rebuilding.
#include "draw/font.h"
#include "draw/surface.h"
#include "draw/region.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> readfile(const std::string& path) {
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

std::vector<uint16_t> codes;
std::vector<uint8_t> glyphs;

void load(const std::string& dir) {
    std::vector<uint8_t> c = readfile(dir + "/codes.bin");
    codes.resize(c.size() / 2);
    for (size_t i = 0; i < codes.size(); i++) codes[i] = uint16_t(c[2 * i] | (c[2 * i + 1] << 8));
    glyphs = readfile(dir + "/glyphs.bin");
    bindfontdata(codes.data(), uint16_t(codes.size()), glyphs.data(), int32_t(glyphs.size()));
}

// The character's bytes as they stand in text.
void charbytes(uint16_t code, char* out) {
    out[0] = char(code & 0xFF);
    out[1] = code < 0x80 ? 0 : char(code >> 8);
    out[2] = 0;
}

void writepgm(const surface& s, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::fprintf(f, "P5\n%d %d\n255\n", s.width, s.height);
    std::vector<uint8_t> row(size_t(s.width));
    for (int y = 0; y < s.height; y++) {
        for (int x = 0; x < s.width; x++) {
            uint32_t p = s.rows[y][x];
            row[size_t(x)] = uint8_t(((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
}

// 100 glyphs a row; each cell a 32 x 32 glyph over its code in hexadecimal
// (lead byte first, as the code is usually written), drawn in the font itself.
void sheet(surface& s, const std::string& out) {
    const int perrow = 100, cell = 32, labelh = 12, padx = 8, pady = 6;
    const int cw = cell + padx, chh = cell + labelh + pady;
    int n = int(codes.size());
    int rows = (n + perrow - 1) / perrow;
    s.resize(perrow * cw + padx, rows * chh + pady);
    region v{0, 0, s.width - 1, s.height - 1, &s};
    for (int i = 0; i < n; i++) {
        int gx = padx + (i % perrow) * cw, gy = pady + (i / perrow) * chh;
        // faint frame of the design square
        s.color = 0xFFE0E0E0;
        v.drawline(gx - 1, gy - 1, gx + cell, gy - 1);
        v.drawline(gx - 1, gy + cell, gx + cell, gy + cell);
        v.drawline(gx - 1, gy - 1, gx - 1, gy + cell);
        v.drawline(gx + cell, gy - 1, gx + cell, gy + cell);
        s.color = 0xFF000000;
        char ch[3];
        charbytes(codes[size_t(i)], ch);
        v.drawchar(gx, gy, ch, cell, cell);
        char label[8];
        uint16_t c = codes[size_t(i)];
        if (c < 0x80)
            std::snprintf(label, sizeof label, "%02X", c);
        else
            std::snprintf(label, sizeof label, "%02X%02X", c & 0xFF, c >> 8);
        s.color = 0xFF0000C0;
        v.drawstring(gx, gy + cell + 2, label, 10, 11);
        s.color = 0xFF000000;
    }
    writepgm(s, out);
}

void rasters(surface& s, const std::string& out, int size) {
    s.resize(size, size);
    region v{0, 0, size - 1, size - 1, &s};
    FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        std::exit(1);
    }
    std::vector<uint8_t> buf(size_t(size) * size_t(size));
    for (size_t i = 0; i < codes.size(); i++) {
        s.color = 0xFFFFFFFF;
        v.fillview();
        s.color = 0xFF000000;
        char ch[3];
        charbytes(codes[i], ch);
        v.drawchar(0, 0, ch, size, size);
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) buf[size_t(y * size + x)] = s.rows[y][x] != 0xFFFFFFFF;
        std::fwrite(buf.data(), 1, buf.size(), f);
    }
    std::fclose(f);
}

void text(surface& s, const std::string& out, int cw, int ch, char** lines, int n) {
    int width = 8;
    for (int i = 0; i < n; i++) width = std::max(width, int(std::strlen(lines[i])) * cw / 2 + 8);
    s.resize(width, n * (ch + 4) + 8);
    region v{0, 0, s.width - 1, s.height - 1, &s};
    for (int i = 0; i < n; i++) v.drawstring(4, 4 + i * (ch + 4), lines[i], cw, ch);
    writepgm(s, out);
}

} // namespace

int main(int argc, char** argv) {
    // A surface binds the font compiled into the program; make it before
    // binding the tables read from disk so that those stay bound.
    surface s;
    if (argc >= 4 && std::strcmp(argv[1], "sheet") == 0) {
        load(argv[2]);
        sheet(s, argv[3]);
        return 0;
    }
    if (argc >= 5 && std::strcmp(argv[1], "glyphs") == 0) {
        load(argv[2]);
        rasters(s, argv[3], std::atoi(argv[4]));
        return 0;
    }
    if (argc >= 6 && std::strcmp(argv[1], "text") == 0) {
        load(argv[2]);
        text(s, argv[3], std::atoi(argv[4]), std::atoi(argv[5]), argv + 6, argc - 6);
        return 0;
    }
    std::fprintf(stderr, "usage: fontrender sheet DATADIR OUT.pgm | glyphs DATADIR OUT.raw SIZE | text DATADIR OUT.pgm CW CH LINE...\n");
    return 2;
}
