#!/usr/bin/python3
"""Turns fontrender's contact sheet into the PNGs under docs/font:
font-sheet.png (every glyph, 100 a row, labelled by code) and
font-sample.png (ASCII, a row of hanzi, kana, box drawing) for the README.

    sheet.py SHEET.pgm OUTDIR
"""
import os
import struct
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, '..', '..'))
# fontrender's grid
PERROW, CELL, LABELH, PADX, PADY = 100, 32, 12, 8, 6
CW, CH = CELL + PADX, CELL + LABELH + PADY


def tile(sheet, i):
    x = (i % PERROW) * CW + PADX // 2
    y = (i // PERROW) * CH + PADY // 2
    return sheet.crop((x, y, x + CW, y + CH))


def main():
    src, outdir = sys.argv[1], sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    sheet = Image.open(src).convert('L')
    sheet.save(os.path.join(outdir, 'font-sheet.png'), optimize=True)
    with open(os.path.join(TOP, 'data', 'font', 'codes.bin'), 'rb') as f:
        raw = f.read()
    codes = list(struct.unpack('<%dH' % (len(raw) // 2), raw))

    def at(gb):
        return codes.index((gb >> 8) | ((gb & 0xFF) << 8))

    per = 32
    lines = [list(range(0, 32)), list(range(32, 64)), list(range(64, 95)),
             list(range(at(0xD6D0) - 8, at(0xD6D0) + 24)),        # hanzi around 中
             list(range(at(0xA4A2), at(0xA4A2) + 32)),            # hiragana
             list(range(at(0xA5A2), at(0xA5A2) + 32)),            # katakana
             list(range(at(0xA9A4), at(0xA9A4) + 32)),            # box drawing
             list(range(at(0xA9A4) + 32, at(0xA9A4) + 64))]
    out = Image.new('L', (per * CW + PADX, len(lines) * CH + PADY), 255)
    for r, idx in enumerate(lines):
        for k, i in enumerate(idx):
            out.paste(tile(sheet, i), (k * CW + PADX // 2, r * CH + PADY // 2))
    out.save(os.path.join(outdir, 'font-sample.png'), optimize=True)


if __name__ == '__main__':
    main()
