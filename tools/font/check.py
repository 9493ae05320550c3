#!/usr/bin/python3
"""Recognisability check of the built-in stroke font.

Every glyph is drawn by lumi's own rasteriser (fontrender, 64 x 64 cell),
thickened to 3-pixel lines, and compared with the same character rendered
from two outline fonts: AR PL UKai (a Kai design, the family the hanzi
medians come from) and WenQuanYi Zen Hei (a sans design, like the Hershey
letters). Neither is the font the generator traces (AR PL UMing). Each
outline rendering is mapped onto the stroke glyph's ink box and the best of
small shifts is taken, so that placement and proportion do not count, only
shape:

    ink on ref   share of the glyph's ink within TOL pixels of the outline's
                 ink (nothing drawn where the character has none)
    ref covered  share of the outline's ink within TOL pixels of the glyph's
                 ink (no part of the character missing)

A glyph's score is the smaller share, taken with whichever outline font
matches better; it agrees when the score reaches THRESHOLD. As a control,
each reference is also scored against the glyph of the next code in the same
group (a different character of the same kind): the threshold is chosen so
that such impostors almost never pass. Prints both shares and the worst
glyphs; writes a picture of the worst to --worst.

    check.py RASTERS.raw [--worst OUT.png] [--count 50]
"""
import argparse
import os
import struct
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont
from scipy import ndimage

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, '..', '..'))
REFFONTS = [('/usr/share/fonts/truetype/arphic/ukai.ttc', 0), ('/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc', 0)]
SIZE = 64
THICKEN = 1      # our one-pixel lines widened by this radius: 3-pixel strokes
TOL = 1          # pixels of slack between the two designs
THRESHOLD = 0.85
SHIFT = 2        # the best of shifts up to this many pixels each way


def disc(r):
    y, x = np.ogrid[-r:r + 1, -r:r + 1]
    return x * x + y * y <= r * r + r


def refchar(code):
    """The Unicode character a glyph stands for, or None (own designs, blanks)."""
    if code < 0x80:
        return chr(code) if code != 0x20 else None
    lead, trail = code & 0xFF, code >> 8
    if (lead, trail) == (0xA3, 0xFF):
        return '\uff1f'            # drawn as a question mark
    try:
        return bytes([lead, trail]).decode('gb2312')
    except UnicodeDecodeError:
        return None


def render_ref(font, ch):
    img = Image.new('L', (SIZE * 2, SIZE * 2), 0)
    d = ImageDraw.Draw(img)
    d.text((SIZE // 2, SIZE // 2 + SIZE * 900 / 1024), ch, fill=255, font=font, anchor='ls')
    return np.array(img) >= 128


def box(mask):
    rows = np.nonzero(mask.any(axis=1))[0]
    cols = np.nonzero(mask.any(axis=0))[0]
    if len(rows) == 0:
        return None
    return rows[0], rows[-1], cols[0], cols[-1]


def mapaxis(s0, s1, d0, d1, minext=6):
    """Scale and offset taking source span [s0, s1] onto [d0, d1]; spans too
    thin to have a shape (a rule, a dot) are only centred."""
    if s1 - s0 + 1 < minext or d1 - d0 + 1 < minext:
        return 1.0, (d0 + d1) / 2 - (s0 + s1) / 2
    k = (d1 - d0 + 1) / (s1 - s0 + 1)
    return k, d0 - s0 * k + (k - 1) / 2


def align(ref, ours):
    """The outline's ink mapped onto the stroke glyph's ink box."""
    rb, ob = box(ref), box(ours)
    ky, oy = mapaxis(rb[0], rb[1], ob[0], ob[1])
    kx, ox = mapaxis(rb[2], rb[3], ob[2], ob[3])
    # out(y, x) = ref((y - oy) / ky, (x - ox) / kx)
    out = ndimage.affine_transform(ref.astype(np.float32), np.diag([1 / ky, 1 / kx]),
                                   offset=[-oy / ky, -ox / kx], output_shape=ours.shape, order=1)
    return out >= 0.5


def shifted(m, dy, dx):
    out = np.zeros_like(m)
    h, w = m.shape
    out[max(dy, 0):h + min(dy, 0), max(dx, 0):w + min(dx, 0)] = m[max(-dy, 0):h + min(-dy, 0), max(-dx, 0):w + min(-dx, 0)]
    return out


def score(ours_line, ref):
    """(ink on ref, ref covered, thickened glyph, aligned reference) at the
    best of small shifts around the ink-box alignment."""
    ours = ndimage.binary_dilation(ours_line, disc(THICKEN))
    ref = align(ref, ours)
    if not ref.any():
        return 0.0, 0.0, ours, ref
    near_ref = ndimage.binary_dilation(ref, disc(TOL))
    near_ours = ndimage.binary_dilation(ours, disc(TOL))
    no, nr = max(ours.sum(), 1), max(ref.sum(), 1)
    best = (-1.0, 0.0, 0.0, ref)
    for dy in range(-SHIFT, SHIFT + 1):
        for dx in range(-SHIFT, SHIFT + 1):
            p = (ours & shifted(near_ref, dy, dx)).sum() / no
            r = (shifted(ref, dy, dx) & near_ours).sum() / nr
            if min(p, r) > best[0]:
                best = (min(p, r), float(p), float(r), (dy, dx))
    return best[1], best[2], ours, shifted(ref, *best[3])


def group(code):
    if code < 0x80:
        return 'ASCII'
    lead = code & 0xFF
    return 'hanzi' if 0xB0 <= lead <= 0xF7 else 'row %d' % (lead - 0xA0)


def label(code):
    return '%02X' % code if code < 0x80 else '%02X%02X' % (code & 0xFF, code >> 8)


def reference(fonts, ch):
    """The character from each outline font, cropped to its ink (or None)."""
    out = []
    for font in fonts:
        ref = render_ref(font, ch)
        rb = box(ref)
        if rb is None:
            out.append(None)
            continue
        pad = np.zeros((SIZE, SIZE), bool)
        crop = ref[rb[0]:rb[1] + 1, rb[2]:rb[3] + 1][:SIZE, :SIZE]
        pad[:crop.shape[0], :crop.shape[1]] = crop
        out.append(pad)
    return out


def best(cell, refs):
    """(score, ink on ref, ref covered, glyph, aligned ref) with the better font."""
    top = (0.0, 0.0, 0.0, cell, np.zeros_like(cell))
    if not cell.any():
        return top
    for ref in refs:
        if ref is None:
            continue
        p, r, ours, al = score(cell, ref)
        if min(p, r) > top[0]:
            top = (min(p, r), p, r, ours, al)
    return top


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('rasters')
    ap.add_argument('--worst')
    ap.add_argument('--count', type=int, default=50)
    ap.add_argument('--group', help='list and draw the worst of this group only (ASCII, hanzi, row N)')
    a = ap.parse_args()
    with open(os.path.join(TOP, 'data', 'font', 'codes.bin'), 'rb') as f:
        raw = f.read()
    codes = struct.unpack('<%dH' % (len(raw) // 2), raw)
    cells = np.fromfile(a.rasters, dtype=np.uint8).reshape(len(codes), SIZE, SIZE) != 0
    fonts = [ImageFont.truetype(p, SIZE, index=k) for p, k in REFFONTS]
    members = {}
    for i, code in enumerate(codes):
        if refchar(code) is not None:
            members.setdefault(group(code), []).append(i)
    results, impostors = [], []
    for g, idx in members.items():
        for n, i in enumerate(idx):
            refs = reference(fonts, refchar(codes[i]))
            if all(r is None for r in refs):
                continue
            s = best(cells[i], refs)
            results.append((s[0], s[1], s[2], i, codes[i], refchar(codes[i]), s[3], s[4]))
            j = idx[(n + 1) % len(idx)]
            impostors.append((g, best(cells[j], refs)[0]))
    ok = sum(1 for s in results if s[0] >= THRESHOLD)
    bad = sum(1 for _, s in impostors if s >= THRESHOLD)
    print('compared %d glyphs at %d px with %s' % (len(results), SIZE, ', '.join(os.path.basename(p) for p, _ in REFFONTS)))
    print('agree (score >= %.2f): %d = %.1f%%' % (THRESHOLD, ok, 100.0 * ok / len(results)))
    print('control: the next code\'s glyph passes for the character in %d of %d = %.1f%%'
          % (bad, len(impostors), 100.0 * bad / len(impostors)))
    imp = np.array([s for _, s in impostors])
    print('control scores: median %.2f, 95th %.2f, 99th %.2f percentile' % tuple(np.percentile(imp, [50, 95, 99])))
    stats = {}
    for s in results:
        t = stats.setdefault(group(s[4]), [0, 0, 0, 0])
        t[0] += 1
        t[1] += s[0] >= THRESHOLD
    for g, sc in impostors:
        t = stats[g]
        t[2] += 1
        t[3] += sc >= THRESHOLD
    for g, (n, k, m, b) in sorted(stats.items()):
        print('  %-7s %5d glyphs, %5.1f%% agree; control passes %4.1f%%' % (g, n, 100.0 * k / n, 100.0 * b / max(m, 1)))
    results.sort(key=lambda s: s[0])
    if a.group:
        results = [s for s in results if group(s[4]) == a.group]
    print('worst %d (score, ink on ref, ref covered, code, character):' % a.count)
    for s in results[:a.count]:
        print('  %.2f %.2f %.2f %s %s' % (s[0], s[1], s[2], label(s[4]), s[5]))
    if a.worst:
        n = a.count
        cols = 10
        cw, chh = SIZE + 8, SIZE + 16
        img = Image.new('RGB', (cols * cw, ((n + cols - 1) // cols) * chh), 'white')
        d = ImageDraw.Draw(img)
        for k, s in enumerate(results[:n]):
            x0, y0 = (k % cols) * cw + 4, (k // cols) * chh + 2
            ours, ref = s[6], s[7]
            tile = np.full((SIZE, SIZE, 3), 255, np.uint8)
            tile[ref] = (170, 200, 255)          # outline: light blue
            tile[ours] = (0, 0, 0)               # stroke glyph: black
            tile[ours & ~ndimage.binary_dilation(ref, disc(TOL))] = (220, 0, 0)   # stray ink: red
            img.paste(Image.fromarray(tile), (x0, y0))
            d.text((x0, y0 + SIZE + 1), '%s %.2f' % (label(s[4]), s[0]), fill=(0, 0, 0))
        img.save(a.worst)
    return 0


if __name__ == '__main__':
    sys.exit(main())
