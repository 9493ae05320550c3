#!/usr/bin/python3
"""Do the hanzi strokes reach where the font's strokes end? A look at large
sizes, where a stroke that stops short leaves a visible gap.

The 200 most frequent hanzi are drawn by lumi's own rasteriser (fontrender,
48 x 48 cells, the 2-pixel pen it uses at that size), set beside the same
characters from AR PL UKai (the design the stroke medians were taken from,
for the eye) and measured against the outlines the stroke data keeps beside
the medians (UKai's, in the glyphs' own coordinates, so nothing is fitted):

    ends reached   share of the outline's stroke ends (from each end of its
                   skeleton on to the last pixel of ink) that have the
                   glyph's ink within TOL pixels
    end gap        how far, on average, such an end lies from the glyph's ink
    ink on ref     share of the glyph's ink within TOL pixels of the
                   outline's ink (no stroke drawn past the font's ink)
    ref covered    share of the outline's skeleton within TOL pixels of the
                   glyph's ink
    ink missed     share of the outline's ink further than TOL pixels from
                   the glyph's ink (gaps at corners and ends, and the width
                   of strokes wider than the pen)

Writes a sheet: each character as drawn (black) next to UKai (grey), and
below them the glyph laid over the outline (light blue) with the outline's
stroke ends that the glyph misses marked red.

    reach.py RASTERS.raw SHEET.png
"""
import json
import os
import struct
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont
from scipy import ndimage
from skimage.morphology import skeletonize

import check
import genfont

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, '..', '..'))
SIZE = 48
TOL = 1
SUPER = 4      # outlines filled at 4 x 4 samples a pixel
REFFONT = ('/usr/share/fonts/truetype/arphic/ukai.ttc', 0)
# The 200 most frequent hanzi of modern written Chinese, most frequent first.
FREQUENT = ('的一是不了在人有我他这个们中来上大为和国地到以说时要就出会可也你对生能而子那得于着下自之年过发后作'
            '里用道行所然家种事成方多经么去法学如都同现当没动面起看定天分还进好小部其些主样理心她本前开但因只从想'
            '实日军者意无力它与长把机十民第公此已工使情明性知全三又关点正业外将两高间由问很最重并物手应战向头文体'
            '政美相见被利什二等产或新己制身果加西斯月话合回特代内信表化老给世位次度门任常先海通教儿原东声提立及比'
            '员解水名真论处走义各入几口认条平系气题活尔更别打女变四神总何电数安少报才结反受目太量再感建务做接必场')


def endpoints(skel):
    """Pixels of a skeleton with exactly one neighbour: where strokes end."""
    n = ndimage.convolve(skel.astype(np.uint8), np.ones((3, 3), np.uint8), mode='constant')
    return skel & (n == 2)


def outlineink(ch):
    """The character's outline as the stroke data keeps it (Make Me a Hanzi's
    strokes, taken from AR PL UKai), filled at SIZE pixels in the glyph's own
    coordinates: 1024 units, y up, baseline 900 below the top."""
    with open(os.path.join(genfont.MEDIANS, ch + '.json'), encoding='utf-8') as f:
        data = json.load(f)
    k = SIZE * SUPER / 1024.0
    img = Image.new('L', (SIZE * SUPER, SIZE * SUPER), 0)
    d = ImageDraw.Draw(img)
    for path in data['strokes']:
        for poly in genfont.outline(path):
            d.polygon([(x * k, (900 - y) * k) for x, y in poly], fill=255)
    a = np.array(img, dtype=np.float32).reshape(SIZE, SUPER, SIZE, SUPER).mean(axis=(1, 3))
    return a >= 128


def placed(font, ch, ours):
    """The reference drawn where the glyph's design box puts it: the medians
    share the font's em square (1024 units, baseline 900 from the top), so
    no fitting is needed; of the shifts by up to a pixel the one that lays
    the most of the glyph's ink on the reference's is taken (the rasteriser
    rounds and its pen reaches right and down)."""
    img = Image.new('L', (2 * SIZE, 2 * SIZE), 0)
    ImageDraw.Draw(img).text((SIZE // 2, SIZE // 2 + SIZE * 900 / 1024), ch, fill=255, font=font, anchor='ls')
    ref = np.array(img)[SIZE // 2:SIZE // 2 + SIZE, SIZE // 2:SIZE // 2 + SIZE] >= 128
    best = max(((ours & check.shifted(ref, dy, dx)).sum(), dy, dx) for dy in (-1, 0, 1) for dx in (-1, 0, 1))
    return check.shifted(ref, best[1], best[2])


def strokeends(ref, skel):
    """Where the reference's strokes end: from each end of its skeleton, on
    along the skeleton's direction there, to the last pixel of ink."""
    h, w = ref.shape
    out = []
    for y, x in zip(*np.nonzero(endpoints(skel))):
        # Back along the skeleton a few pixels for the direction.
        path, seen = [(y, x)], {(y, x)}
        while len(path) < 5:
            cy, cx = path[-1]
            nxt = [(cy + dy, cx + dx) for dy in (-1, 0, 1) for dx in (-1, 0, 1)
                   if (dy or dx) and 0 <= cy + dy < h and 0 <= cx + dx < w
                   and skel[cy + dy, cx + dx] and (cy + dy, cx + dx) not in seen]
            if not nxt:
                break
            seen.add(nxt[0])
            path.append(nxt[0])
        if len(path) < 3:
            continue
        dy, dx = y - path[-1][0], x - path[-1][1]
        n = np.hypot(dy, dx)
        dy, dx = dy / n, dx / n
        py, px = float(y), float(x)
        while True:
            qy, qx = py + 0.5 * dy, px + 0.5 * dx
            iy, ix = int(round(qy)), int(round(qx))
            if not (0 <= iy < h and 0 <= ix < w and ref[iy, ix]):
                break
            py, px = qy, qx
        out.append((int(round(py)), int(round(px))))
    return out


def main():
    rasters, out = sys.argv[1], sys.argv[2]
    check.SIZE = SIZE
    with open(os.path.join(TOP, 'data', 'font', 'codes.bin'), 'rb') as f:
        raw = f.read()
    codes = struct.unpack('<%dH' % (len(raw) // 2), raw)
    cells = np.fromfile(rasters, dtype=np.uint8).reshape(len(codes), SIZE, SIZE) != 0
    font = ImageFont.truetype(REFFONT[0], SIZE, index=REFFONT[1])
    chars = FREQUENT[:200]
    cols = 20
    tw, th = 2 * SIZE + 12, 2 * SIZE + 12
    sheet = Image.new('RGB', (cols * tw, ((len(chars) + cols - 1) // cols) * th), 'white')
    gapsum = 0.0
    ends = reached = ink = inkon = skel = skelcov = refink = refmissed = 0
    worst = []
    for k, ch in enumerate(chars):
        gb = ch.encode('gb2312')
        i = codes.index(gb[0] | gb[1] << 8)
        ours = cells[i]
        look = placed(font, ch, ours)
        ref = outlineink(ch)
        rs = skeletonize(ref)
        re_ = endpoints(rs)
        near = ndimage.binary_dilation(ours, check.disc(TOL))
        nearref = ndimage.binary_dilation(ref, check.disc(TOL))
        gapto = ndimage.distance_transform_edt(~ours)
        tips = strokeends(ref, rs)
        gaps = [gapto[t] for t in tips]
        e, r = len(gaps), sum(1 for g in gaps if g <= TOL + 0.5)
        gapsum += sum(gaps)
        ends += e
        reached += r
        missed = ref & ~near
        refink += int(ref.sum())
        refmissed += int(missed.sum())
        ink += int(ours.sum())
        inkon += int((ours & nearref).sum())
        skel += int(rs.sum())
        skelcov += int((rs & near).sum())
        worst.append((r / max(e, 1), ch))
        x0, y0 = (k % cols) * tw + 4, (k // cols) * th + 4
        tile = np.full((SIZE, SIZE, 3), 255, np.uint8)
        tile[ours] = (0, 0, 0)
        sheet.paste(Image.fromarray(tile), (x0, y0))
        tile = np.full((SIZE, SIZE, 3), 255, np.uint8)
        tile[look] = (110, 110, 110)
        sheet.paste(Image.fromarray(tile), (x0 + SIZE + 2, y0))
        tile = np.full((SIZE, SIZE, 3), 255, np.uint8)
        tile[ref] = (170, 200, 255)
        tile[ours] = (0, 0, 0)
        for ty, tx in tips:
            if gapto[ty, tx] > TOL + 0.5:
                tile[max(ty - 1, 0):ty + 2, max(tx - 1, 0):tx + 2] = (230, 0, 0)
        sheet.paste(Image.fromarray(tile), (x0 + SIZE // 2 + 1, y0 + SIZE + 2))
    sheet.save(out)
    print('%d hanzi at %d px against their outlines (the stroke data\'s, from %s)'
          % (len(chars), SIZE, os.path.basename(REFFONT[0])))
    print('ends reached  %5.1f%% (%d of %d stroke ends of the reference have the glyph\'s ink within %d px)'
          % (100.0 * reached / ends, reached, ends, TOL))
    print('end gap       %5.2f px on average from a stroke end of the reference to the glyph\'s ink' % (gapsum / ends))
    print('ink on ref    %5.1f%%' % (100.0 * inkon / ink))
    print('ref covered   %5.1f%%' % (100.0 * skelcov / skel))
    print('ink missed    %5.2f%% of the reference\'s ink is more than %d px from the glyph\'s (%d pixels)'
          % (100.0 * refmissed / refink, TOL, refmissed))
    worst.sort()
    print('fewest ends reached: ' + ' '.join('%s %.2f' % (c, s) for s, c in worst[:12]))
    return 0


if __name__ == '__main__':
    sys.exit(main())
