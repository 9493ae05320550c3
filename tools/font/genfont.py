#!/usr/bin/python3
"""Generates lumi's built-in stroke font: data/font/codes.bin, data/font/glyphs.bin
and data/font/offsets.bin.

Run through tools/font/generate.sh (Debian's /usr/bin/python3 with its numpy,
scipy, PIL and skimage). The output depends only on the installed source
packages, so a second run writes the same bytes.

Glyphs are polylines on a 128 x 128 grid, y down. Where each range comes from:
  hanzi            stroke medians of the npm package hanzi-writer-data, their
                   ends carried on to where the same data's outlines end
  ASCII            Hershey simplex Roman (futural.jhf)
  full-width A3xx  the ASCII glyph, centred in the whole square
  Greek, Cyrillic  Hershey Greek (greek.jhf) and Cyrillic (cyrillic.jhf) letters
  row 2 numerals   Hershey digits and letters with built dots, brackets, circles
  pinyin letters   Hershey lowercase letters plus a tone mark
  box drawing      lines built from each character's Unicode name
  F8A0..F8A2       three small drawings defined here
  everything else  centre lines traced from AR PL UMing: rendered large,
                   thinned to a skeleton, followed into polylines, simplified
"""
import json
import math
import os
import re
import struct
import sys
import unicodedata

import numpy as np
from PIL import Image, ImageDraw, ImageFont
from scipy import ndimage
from skimage.morphology import skeletonize

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, '..', '..'))
MEDIANS = os.path.join(HERE, 'node_modules', 'hanzi-writer-data')
HERSHEY = '/usr/share/hershey-fonts'
TRACEFONT = '/usr/share/fonts/truetype/arphic/uming.ttc'
TRACEFONT_INDEX = 0          # AR PL UMing CN
TRACE_PX = 256               # render size for tracing: two pixels a design unit

# --------------------------------------------------------------------------
# Code table

def coderows():
    """The character codes in table order, each as (lead << 8 | trail)."""
    def row(lead, a, b):
        return [(lead << 8) | t for t in range(a, b + 1)]
    out = []
    out += row(0xA3, 0xA0, 0xFF)
    out += row(0xA1, 0xA2, 0xFE)
    for lead in range(0xB0, 0xF8):
        out += row(lead, 0xA1, 0xF9 if lead == 0xD7 else 0xFE)
    out += row(0xA2, 0xB1, 0xE2) + row(0xA2, 0xE5, 0xEE) + row(0xA2, 0xF1, 0xFC)
    out += row(0xA4, 0xA1, 0xF3)
    out += row(0xA5, 0xA1, 0xF6)
    out += row(0xA6, 0xA1, 0xB8) + row(0xA6, 0xC1, 0xD8)
    out += row(0xA7, 0xA1, 0xC1) + row(0xA7, 0xD1, 0xF1)
    out += row(0xA8, 0xA1, 0xBA) + row(0xA8, 0xC5, 0xE9)
    out += row(0xA9, 0xA4, 0xEF)
    out += row(0xF8, 0xA0, 0xA2)
    return out


def gbchar(gb):
    """Unicode character of a GB2312 code written lead byte first, or None."""
    try:
        return bytes([gb >> 8, gb & 0xFF]).decode('gb2312')
    except UnicodeDecodeError:
        return None


# --------------------------------------------------------------------------
# Polyline helpers. A glyph is a list of strokes; a stroke a list of (x, y).

def dp(points, eps):
    """Douglas-Peucker simplification of a float polyline."""
    if len(points) < 3:
        return list(points)
    keep = [False] * len(points)
    keep[0] = keep[-1] = True
    stack = [(0, len(points) - 1)]
    while stack:
        a, b = stack.pop()
        ax, ay = points[a]
        bx, by = points[b]
        dx, dy = bx - ax, by - ay
        n = math.hypot(dx, dy)
        best, bi = -1.0, -1
        for i in range(a + 1, b):
            px, py = points[i]
            if n == 0:
                d = math.hypot(px - ax, py - ay)
            else:
                d = abs(dy * (px - ax) - dx * (py - ay)) / n
            if d > best:
                best, bi = d, i
        if best > eps:
            keep[bi] = True
            stack.append((a, bi))
            stack.append((bi, b))
    return [p for p, k in zip(points, keep) if k]


def quantise(stroke, xmax=127):
    """Rounds a float stroke to the grid, drops repeated points. A stroke that
    collapses to one point becomes a short dash so that it still draws."""
    out = []
    for x, y in stroke:
        q = (min(max(int(math.floor(x + 0.5)), 0), xmax), min(max(int(math.floor(y + 0.5)), 0), 127))
        if not out or out[-1] != q:
            out.append(q)
    if len(out) == 1:
        x, y = out[0]
        out.append((x + 1 if x < xmax else x - 1, y))
    return out


def finish(strokes, eps=0.7, xmax=127):
    """Simplifies and quantises a glyph's float strokes."""
    out = []
    for s in strokes:
        if len(s) == 0:
            continue
        out.append(quantise(dp(s, eps), xmax))
    return out


def transform(strokes, sx=1.0, sy=1.0, dx=0.0, dy=0.0):
    return [[(x * sx + dx, y * sy + dy) for x, y in s] for s in strokes]


def bbox(strokes):
    xs = [x for s in strokes for x, _ in s]
    ys = [y for s in strokes for _, y in s]
    return min(xs), min(ys), max(xs), max(ys)


def fit(strokes, x0, y0, x1, y1):
    """Scales a glyph uniformly into the box and centres it there."""
    bx0, by0, bx1, by1 = bbox(strokes)
    w, h = max(bx1 - bx0, 1e-6), max(by1 - by0, 1e-6)
    s = min((x1 - x0) / w, (y1 - y0) / h)
    cx, cy = (bx0 + bx1) / 2, (by0 + by1) / 2
    return transform(strokes, s, s, (x0 + x1) / 2 - cx * s, (y0 + y1) / 2 - cy * s)


def ellipse(cx, cy, rx, ry, n=24, a0=0.0, a1=2 * math.pi):
    pts = []
    for i in range(n + 1):
        a = a0 + (a1 - a0) * i / n
        pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return pts


# --------------------------------------------------------------------------
# Hanzi: stroke medians, 1024 units, y up with the baseline at 900.

def outline(path, steps=8):
    """The closed polygons of an SVG path made of M, L, Q, C and Z, the curves
    cut into `steps` straight pieces each."""
    toks = re.findall(r'[MLQCZ]|-?\d+(?:\.\d+)?', path)
    polys, cur, pos, cmd, i = [], [], (0.0, 0.0), None, 0
    while i < len(toks):
        if toks[i] in 'MLQCZ':
            cmd = toks[i]
            i += 1
            if cmd == 'Z':
                if cur:
                    polys.append(cur)
                cur = []
            continue
        n = {'M': 2, 'L': 2, 'Q': 4, 'C': 6}[cmd]
        v = [float(t) for t in toks[i:i + n]]
        i += n
        if cmd == 'M':
            if cur:
                polys.append(cur)
            cur = [(v[0], v[1])]
        elif cmd == 'L':
            cur.append((v[0], v[1]))
        else:
            x0, y0 = pos
            for k in range(1, steps + 1):
                u = k / steps
                w = 1 - u
                if cmd == 'Q':
                    cur.append((w * w * x0 + 2 * w * u * v[0] + u * u * v[2],
                                w * w * y0 + 2 * w * u * v[1] + u * u * v[3]))
                else:
                    cur.append((w ** 3 * x0 + 3 * w * w * u * v[0] + 3 * w * u * u * v[2] + u ** 3 * v[4],
                                w ** 3 * y0 + 3 * w * w * u * v[1] + 3 * w * u * u * v[3] + u ** 3 * v[5]))
        pos = (v[-2], v[-1])
    if cur:
        polys.append(cur)
    return polys


def inked(p, polys):
    """Whether point p lies inside any of the polygons (each on its own: the
    strokes of a character overlap)."""
    x, y = p
    for poly in polys:
        c = False
        for k in range(len(poly)):
            (x1, y1), (x2, y2) = poly[k - 1], poly[k]
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                c = not c
        if c:
            return True
    return False


REACH_STEP = 2.0     # units of the 1024 box between looks along the way out
REACH_MAX = 96.0     # never further than this past the median's end
REACH_INSET = 20.0   # stop short of the ink's edge by about half a stroke: the line is the stroke's middle


def reach(med, polys):
    """The median with one point more past its last, along the direction it
    ends in, where the character's ink ends less REACH_INSET. The medians
    stop inside their strokes, short of the outline's end and short of the
    stroke they meet at a corner; drawn at large sizes that leaves gaps where
    the font has ink. polys: all of the character's stroke outlines."""
    ex, ey = med[-1]
    # The direction over the last 40 units or more: a median's last piece
    # may be a short kink.
    k = len(med) - 2
    while k > 0 and math.hypot(ex - med[k][0], ey - med[k][1]) < 40:
        k -= 1
    dx, dy = ex - med[k][0], ey - med[k][1]
    n = math.hypot(dx, dy)
    if n == 0 or not inked((ex, ey), polys):
        return med
    dx, dy = dx / n, dy / n
    t = 0.0
    while t < REACH_MAX and inked((ex + (t + REACH_STEP) * dx, ey + (t + REACH_STEP) * dy), polys):
        t += REACH_STEP
    t -= REACH_INSET
    if t <= 0:
        return med
    return med + [(ex + t * dx, ey + t * dy)]


def hanzi(ch):
    path = os.path.join(MEDIANS, ch + '.json')
    with open(path, encoding='utf-8') as f:
        data = json.load(f)
    ink = [p for s in data['strokes'] for p in outline(s)]
    strokes = []
    for med in data['medians']:
        med = [(float(x), float(y)) for x, y in med]
        med = reach(reach(med, ink)[::-1], ink)[::-1]
        strokes.append([(x * 128.0 / 1024.0, (900 - y) * 128.0 / 1024.0) for x, y in med])
    return strokes


# --------------------------------------------------------------------------
# Hershey fonts (.jhf): coordinates are letters offset from 'R', y down.

def readjhf(name):
    """Glyphs of a .jhf file in file order: (left, right, strokes)."""
    glyphs = []
    with open(os.path.join(HERSHEY, name), encoding='latin-1') as f:
        text = f.read().split('\n')
    i = 0
    while i < len(text):
        line = text[i]
        i += 1
        if not line.strip():
            continue
        n = int(line[5:8])
        body = line[8:]
        while len(body) < 2 * n and i < len(text):   # long glyphs wrap
            body += text[i]
            i += 1
        left, right = ord(body[0]) - 82, ord(body[1]) - 82
        strokes, cur = [], []
        for k in range(1, n):
            a, b = body[2 * k], body[2 * k + 1]
            if a == ' ' and b == 'R':
                if cur:
                    strokes.append(cur)
                cur = []
            else:
                cur.append((ord(a) - 82, ord(b) - 82))
        if cur:
            strokes.append(cur)
        glyphs.append((left, right, strokes))
    return glyphs


# One scale for every Hershey-based glyph so that letters of all sets line up.
# Hershey simplex spans y -16 (top of brackets) to 16 (bottom of descenders).
H_SX = 2.9
H_SY = 3.9


def hershey_half(strokes):
    """A Hershey glyph placed in the half-width ASCII cell (x 0..63)."""
    return transform(strokes, H_SX, H_SY, 31.5, 63.5)


def hershey_full(strokes, sx=1.0):
    """A Hershey glyph centred in the whole square, at the ASCII size."""
    return transform(strokes, H_SX * sx, H_SY, 63.5, 63.5)


# --------------------------------------------------------------------------
# Tracing an outline font's glyph into centre lines.

_tracefont = None


def tracefont():
    global _tracefont
    if _tracefont is None:
        _tracefont = ImageFont.truetype(TRACEFONT, TRACE_PX, index=TRACEFONT_INDEX)
    return _tracefont


def render(ch, font=None, px=TRACE_PX):
    """The character as a px x px bitmap of the em square, baseline at 900/1024;
    narrow characters are centred in the square."""
    font = font or tracefont()
    img = Image.new('L', (px, px), 0)
    d = ImageDraw.Draw(img)
    adv = font.getlength(ch)
    x = (px - adv) / 2 if adv < 0.9 * px else 0
    d.text((x, px * 900 / 1024), ch, fill=255, font=font, anchor='ls')
    return np.array(img) >= 128


def skeleton_paths(sk):
    """Follows a one-pixel skeleton into pixel paths [(r, c), ...]."""
    pts = set(zip(*[a.tolist() for a in np.nonzero(sk)]))

    def nbrs(p):
        r, c = p
        out = []
        for dr in (-1, 0, 1):
            for dc in (-1, 0, 1):
                if dr == 0 and dc == 0:
                    continue
                q = (r + dr, c + dc)
                if q not in pts:
                    continue
                # A diagonal step that a 4-neighbour already bridges would
                # make false junctions; skip it.
                if dr and dc and ((r + dr, c) in pts or (r, c + dc) in pts):
                    continue
                out.append(q)
        return out

    adj = {p: nbrs(p) for p in pts}
    nodes = {p for p in pts if len(adj[p]) != 2}
    seen = set()
    paths = []

    def key(a, b):
        return (a, b) if a < b else (b, a)

    def walk(start, nxt):
        path = [start, nxt]
        seen.add(key(start, nxt))
        prev, cur = start, nxt
        while cur not in nodes and cur != start:
            cand = [q for q in adj[cur] if q != prev and key(cur, q) not in seen]
            if not cand:
                break
            q = cand[0]
            seen.add(key(cur, q))
            path.append(q)
            prev, cur = cur, q
        return path

    for n in sorted(nodes):
        if not adj[n]:
            paths.append([n])
            continue
        for m in adj[n]:
            if key(n, m) not in seen:
                paths.append(walk(n, m))
    for p in sorted(pts):          # closed loops without any node
        for m in adj[p]:
            if key(p, m) not in seen:
                paths.append(walk(p, m))
    return paths, adj


def plen(path):
    return sum(math.hypot(a[0] - b[0], a[1] - b[1]) for a, b in zip(path, path[1:]))


def prune_and_merge(paths, adj, dist):
    """Drops short spurs (serif tips, corner whiskers) and joins the paths that
    then meet two at a node."""
    deg = {p: len(a) for p, a in adj.items()}
    changed = True
    while changed:
        changed = False
        ends = {}
        for i, pa in enumerate(paths):
            for e in (pa[0], pa[-1]):
                ends[e] = ends.get(e, 0) + 1
        keep = []
        for pa in paths:
            if len(pa) < 2:
                keep.append(pa)
                continue
            a, b = pa[0], pa[-1]
            ja, jb = ends.get(a, 0) >= 3, ends.get(b, 0) >= 3
            free_a, free_b = ends.get(a, 0) == 1, ends.get(b, 0) == 1
            limit = 2.2 * max(dist[a], dist[b]) + 3
            if ((ja and free_b) or (jb and free_a)) and plen(pa) < limit:
                changed = True
                continue
            keep.append(pa)
        paths = keep
    # join at nodes where exactly two paths meet
    merged = True
    while merged:
        merged = False
        ends = {}
        for i, pa in enumerate(paths):
            if len(pa) < 2:
                continue
            for e in (pa[0], pa[-1]):
                ends.setdefault(e, []).append(i)
        for e, idx in sorted(ends.items()):
            if len(idx) == 2 and idx[0] != idx[1]:
                i, j = idx
                a, b = paths[i], paths[j]
                if a[-1] != e:
                    a = a[::-1]
                if b[0] != e:
                    b = b[::-1]
                paths[i] = a + b[1:]
                del paths[j]
                merged = True
                break
    del deg
    return paths


def hatch(mask, step):
    """Fills a solid shape with horizontal lines `step` design units apart,
    zigzagging from row to row while each row is one run."""
    scale = TRACE_PX / 128.0
    rows = np.nonzero(mask.any(axis=1))[0]
    if len(rows) == 0:
        return []
    y0, y1 = rows[0] / scale, rows[-1] / scale
    n = max(1, int(round((y1 - y0) / step)))
    strokes, chain, flip = [], [], False
    for k in range(n + 1):
        y = y0 + (y1 - y0) * k / n
        r = min(int(round(y * scale)), mask.shape[0] - 1)
        line = mask[r]
        runs = []
        c = 0
        w = len(line)
        while c < w:
            if line[c]:
                s = c
                while c < w and line[c]:
                    c += 1
                runs.append((s / scale, (c - 1) / scale))
            else:
                c += 1
        if len(runs) == 1:
            a, b = runs[0]
            seg = [(a, y), (b, y)] if not flip else [(b, y), (a, y)]
            chain.extend(seg)
            flip = not flip
        else:
            if chain:
                strokes.append(chain)
            chain, flip = [], False
            for a, b in runs:
                strokes.append([(a, y), (b, y)])
    if chain:
        strokes.append(chain)
    return strokes


def trace(ch, eps=0.8):
    """Centre lines of the character in the tracing font, in design units."""
    ink = render(ch)
    scale = TRACE_PX / 128.0
    labels, n = ndimage.label(ink, structure=np.ones((3, 3)))
    dist = ndimage.distance_transform_edt(ink)
    strokes = []
    for k in range(1, n + 1):
        comp = labels == k
        area = int(comp.sum())
        thick = float(dist[comp].max())
        rows, cols = np.nonzero(comp)
        h = (rows.max() - rows.min() + 1) / scale
        w = (cols.max() - cols.min() + 1) / scale
        if thick > 9 * scale and area > (14 * scale) ** 2:
            strokes += hatch(comp, 3.0)        # a solid shape: fill it
            continue
        if max(w, h) < 24 and 2 * thick / scale >= 0.5 * max(w, h):
            # a round dot: a filled disc, at least big enough to show at text size
            cy, cx = rows.mean(), cols.mean()
            r = max(math.sqrt(area / math.pi), 3.5 * scale)
            yy, xx = np.ogrid[:comp.shape[0], :comp.shape[1]]
            strokes += hatch((yy - cy) ** 2 + (xx - cx) ** 2 <= r * r, 2.0)
            continue
        sk = skeletonize(comp)
        paths, adj = skeleton_paths(sk)
        dd = {p: dist[p] for p in adj}
        paths = prune_and_merge(paths, adj, dd)
        for pa in paths:
            strokes.append([(c / scale, r / scale) for r, c in pa])
    return finish(strokes, eps)


# --------------------------------------------------------------------------
# Box drawing, U+2500..U+254B, from the character names.

def boxdrawing(ch):
    name = unicodedata.name(ch).replace('BOX DRAWINGS ', '').split()
    arms = {}
    dashes = 0
    if 'TRIPLE' in name:
        dashes = 3
    if 'QUADRUPLE' in name:
        dashes = 4
    name = [t for t in name if t not in ('TRIPLE', 'QUADRUPLE', 'DASH')]
    expand = {'UP': ['U'], 'DOWN': ['D'], 'LEFT': ['L'], 'RIGHT': ['R'],
              'VERTICAL': ['U', 'D'], 'HORIZONTAL': ['L', 'R']}
    if name[0] in ('LIGHT', 'HEAVY'):
        w = name[0]
        for t in name[1:]:
            for a in expand.get(t, []):
                arms[a] = w
    else:
        pending = []
        for t in name:
            if t in expand:
                pending += expand[t]
            elif t in ('LIGHT', 'HEAVY'):
                for a in pending:
                    arms[a] = t
                pending = []
    c = 63.5
    heavy_off = (-3.0, 0.0, 3.0)
    strokes = []
    if dashes:
        (a, w), = [(a, w) for a, w in arms.items() if a in 'LR'][:1] or [('U', arms['U'])]
        horiz = 'L' in arms
        offs = heavy_off if w == 'HEAVY' else (0.0,)
        seg = 128.0 / dashes
        for i in range(dashes):
            p0, p1 = i * seg + seg * 0.15, (i + 1) * seg - seg * 0.15
            for o in offs:
                strokes.append([(p0, c + o), (p1, c + o)] if horiz else [(c + o, p0), (c + o, p1)])
        return finish(strokes, 0.1)
    # heavy arms reach over the centre by the heavy half-width so joints close
    hw = max([3.0 if w == 'HEAVY' else 0.0 for w in arms.values()])
    ends = {'U': (0.0,), 'D': (127.0,), 'L': (0.0,), 'R': (127.0,)}
    for a, w in sorted(arms.items()):
        offs = heavy_off if w == 'HEAVY' else (0.0,)
        edge = ends[a][0]
        inner = c - hw if edge > c else c + hw
        for o in offs:
            if a in 'UD':
                strokes.append([(c + o, edge), (c + o, inner)])
            else:
                strokes.append([(edge, c + o), (inner, c + o)])
    return finish(strokes, 0.1)


# --------------------------------------------------------------------------
# F8A0..F8A2: small drawings of our own: a serial plug, a two-way transfer
# arrow and a small terminal screen.

def userglyph(code):
    if code == 0xF8A0:   # the face of a nine-pin plug
        s = [[(14, 36), (114, 36), (102, 92), (26, 92), (14, 36)]]
        for i in range(5):
            x = 34 + i * 15
            s.append([(x - 1, 54), (x + 1, 54)])
        for i in range(4):
            x = 41.5 + i * 15
            s.append([(x - 1, 74), (x + 1, 74)])
        return finish(s, 0.1)
    if code == 0xF8A1:   # arrows both ways
        return finish([[(12, 44), (114, 44)], [(96, 28), (114, 44), (96, 60)],
                       [(116, 84), (14, 84)], [(32, 68), (14, 84), (32, 100)]], 0.1)
    # a screen with a prompt
    return finish([[(10, 14), (118, 14), (118, 94), (10, 94), (10, 14)],
                   [(26, 36), (46, 52), (26, 68)], [(54, 70), (80, 70)],
                   [(50, 94), (44, 114)], [(78, 94), (84, 114)], [(30, 114), (98, 114)]], 0.1)


# --------------------------------------------------------------------------
# Letters and numerals built from Hershey glyphs.

class hershey:
    """The Hershey sets in use, loaded once."""
    def __init__(self):
        self.roman = readjhf('futural.jhf')       # simplex Roman, ASCII order
        self.greek = readjhf('greeks.jhf')        # simplex Greek, alphabetical at A.. and a..
        self.cyr = readjhf('cyrillic.jhf')        # complex Cyrillic, letters on ASCII keys
        self.cyr1 = readjhf('cyrilc_1.jhf')       # complex Cyrillic, alphabetical A..Щ

    def ascii(self, c):
        return self.roman[ord(c) - 32][2]

    def text(self, s, gap=0):
        """Lays a string of ASCII characters out with their own advances;
        returns strokes in Hershey units, the string centred on x = 0."""
        out, x = [], 0
        for c in s:
            l, r, st = self.roman[ord(c) - 32]
            out += [[(px - l + x, py) for px, py in q] for q in st]
            x += r - l + gap
        return transform(out, 1, 1, -x / 2, 0)


def dots(xs, y, r=1.2):
    """Small closed squares: the dots of diacritics, in Hershey units."""
    return [[(x - r, y - r), (x + r, y - r), (x + r, y + r), (x - r, y + r), (x - r, y - r)] for x in xs]


# Tone and other marks over a lowercase letter (x-height top at y = -5).
MARKS = {
    'macron': [[(-4, -9), (4, -9)]],
    'acute': [[(-2, -8), (3, -12)]],
    'caron': [[(-4, -12), (0, -8), (4, -12)]],
    'grave': [[(-3, -12), (2, -8)]],
    'circumflex': [[(-4, -8), (0, -12), (4, -8)]],
    'diaeresis': dots((-3.5, 3.5), -9),
}

PINYIN = [(v, m) for v in 'aeiou' for m in ('macron', 'acute', 'caron', 'grave')] + \
    [('u', 'diaeresis macron'), ('u', 'diaeresis acute'), ('u', 'diaeresis caron'),
     ('u', 'diaeresis grave'), ('u', 'diaeresis'), ('e', 'circumflex')]


def pinyin(h, trail):
    """A8A1..A8BA: a Hershey lowercase vowel with its marks, centred."""
    base, marks = PINYIN[trail - 0xA1]
    l, r, st = h.roman[ord(base) - 32]
    if base == 'i':                     # dotless i: keep the stem only
        st = [q for q in st if max(y for _, y in q) > 0]
    cx = (l + r) / 2
    st = transform(st, 1, 1, -cx, 0)
    out = list(st)
    names = marks.split()
    for k, m in enumerate(names):
        lift = -5 if (len(names) == 2 and k == 1) else 0   # a tone above the diaeresis
        if len(names) == 2 and k == 0:
            out += transform(MARKS[m], 1, 1, 0, 1)
        else:
            out += transform(MARKS[m], 1, 1, 0, lift)
    return finish(hershey_full(out), 0.5)


def greek(h, gb):
    lead, trail = gb >> 8, gb & 0xFF
    if trail <= 0xB8:
        st = h.greek[ord('A') + trail - 0xA1 - 32][2]
    else:
        k = trail - 0xC1
        if k == 7:   # theta: the set has the script form; use a narrow capital
            st = transform(h.greek[ord('H') - 32][2], 0.7, 1, 0, 0)
        else:
            st = h.greek[ord('a') + k - 32][2]
    return finish(hershey_full(st), 0.5)


# Russian alphabet order (with Ё at 7) as keys of the two Cyrillic sets.
CYR_UPPER = 'AB' + 'CDEF' + '*' + 'GHIJKLMNOPQRSTUVWXYZ' + '!!!!!!'
CYR_OWN_UPPER = {27: ']', 28: '$', 29: '_', 30: 'C', 31: 'U', 32: '^'}
CYR_OWN_LOWER = {27: '|', 28: '&', 29: '~', 30: 'c', 31: 'u', 32: '}'}


def cyrillic(h, gb):
    trail = gb & 0xFF
    upper = trail <= 0xC1
    k = trail - (0xA1 if upper else 0xD1)       # 0..32 in alphabet order
    own = CYR_OWN_UPPER if upper else CYR_OWN_LOWER
    if k in own:
        st = h.cyr[ord(own[k]) - 32][2]
    else:
        j = k if k < 6 else k - 1                 # alphabet without Ё
        key = chr((ord('A') if upper else ord('a')) + j)
        if k == 6:                                # Ё: Е with a diaeresis
            key = 'F' if upper else 'f'
        st = h.cyr1[ord(key) - 32][2]
        if k == 6:
            st = st + dots((-3.5, 3.5), -15 if upper else -9)
    return finish(hershey_full(st), 0.5)


def fitbox(strokes, x0, y0, x1, y1, maxscale):
    """Uniform fit into a box, at most maxscale, centred; Hershey input."""
    bx0, by0, bx1, by1 = bbox(strokes)
    w, h = max(bx1 - bx0, 1e-6), max(by1 - by0, 1e-6)
    s = min((x1 - x0) / w, (y1 - y0) / h, maxscale)
    cx, cy = (bx0 + bx1) / 2, (by0 + by1) / 2
    return transform(strokes, s, s, (x0 + x1) / 2 - cx * s, (y0 + y1) / 2 - cy * s)


ROMAN = ['I', 'II', 'III', 'IV', 'V', 'VI', 'VII', 'VIII', 'IX', 'X', 'XI', 'XII']
HANZI_NUM = '一二三四五六七八九十'


def numeral(h, gb):
    """Row 2: numbers with a full stop, in brackets, in circles, bracketed
    hanzi numerals and Roman numerals."""
    t = gb & 0xFF
    if 0xB1 <= t <= 0xC4:                       # 1. .. 20.
        st = h.text(str(t - 0xB0) + '.', gap=-3)
        return finish(fitbox(st, 6, 24, 122, 104, 3.6), 0.5)
    if 0xC5 <= t <= 0xD8:                       # (1) .. (20)
        st = h.text('(' + str(t - 0xC4) + ')', gap=-2)
        return finish(fitbox(st, 4, 6, 124, 122, 3.6), 0.5)
    if 0xD9 <= t <= 0xE2:                       # circled 1 .. 10
        n = str(t - 0xD8)
        st = fitbox(h.text(n, gap=-2), 36, 34, 92, 94, 2.6)
        st += [ellipse(64, 64, 56, 56, 32)]
        return finish(st, 0.5)
    if 0xE5 <= t <= 0xEE:                       # bracketed hanzi numerals
        inner = fit(hanzi(HANZI_NUM[t - 0xE5]), 28, 28, 100, 100)
        if t == 0xE5:                           # 一 alone would be stretched flat
            inner = transform(hanzi('一'), 0.6, 0.6, 25.6, 25.6)
        paren = h.text('()', gap=40)
        paren = fitbox(paren, 2, 4, 126, 124, 10)
        return finish(inner + paren, 0.7)
    # Roman numerals Ⅰ .. Ⅻ
    st = h.text(ROMAN[t - 0xF1], gap=-4)
    return finish(fitbox(st, 6, 20, 122, 108, 3.9), 0.5)


def yuan(h):
    """A3A4 (full-width yuan sign): a Y with two bars."""
    st = h.ascii('Y') + [[(-6, 1), (6, 1)], [(-6, 4), (6, 4)]]
    return finish(hershey_full(st), 0.5)


# --------------------------------------------------------------------------
# Encoding

def encode(strokes):
    if not strokes:
        return b'\x01\x01'
    out = bytearray()
    for si, s in enumerate(strokes):
        for pi, (x, y) in enumerate(s):
            assert 0 <= x <= 127 and 0 <= y <= 127, (x, y)
            eos = pi == len(s) - 1
            eog = eos and si == len(strokes) - 1
            out += bytes([(x << 1) | eos, (y << 1) | eog])
    return bytes(out)


def build():
    h = hershey()
    glyphs = []    # (code, strokes)
    for code in range(0x20, 0x7F):
        glyphs.append((code, finish(hershey_half(h.ascii(chr(code))), 0.5, xmax=63)))
    for gb in coderows():
        code = (gb >> 8) | ((gb & 0xFF) << 8)
        glyphs.append((code, glyph_for(gb, h)))
    return glyphs


def glyph_for(gb, h):
    lead, trail = gb >> 8, gb & 0xFF
    if gb == 0xA3A0:
        return []
    if gb == 0xA3FF:
        return finish(hershey_full(h.ascii('?')), 0.5)
    if gb == 0xA3A4:
        return yuan(h)
    if gb == 0xA3FE:                            # full-width macron
        return finish([[(8, 10), (120, 10)]], 0.1)
    if lead == 0xA3:
        return finish(hershey_full(h.ascii(chr(trail - 0x80))), 0.5)
    if lead == 0xF8:
        return userglyph(gb)
    ch = gbchar(gb)
    if 0xB0 <= lead <= 0xF7:
        return finish(hanzi(ch), 2.0)
    if lead == 0xA9:
        return boxdrawing(ch)
    if lead == 0xA2:
        return numeral(h, gb)
    if lead == 0xA6:
        return greek(h, gb)
    if lead == 0xA7:
        return cyrillic(h, gb)
    if lead == 0xA8 and trail <= 0xBA:
        return pinyin(h, trail)
    return trace(ch)


def main():
    glyphs = build()
    outdir = os.path.join(TOP, 'data', 'font')
    os.makedirs(outdir, exist_ok=True)
    codes = b''.join(struct.pack('<H', c) for c, _ in glyphs)
    stream = b''.join(encode(g) for _, g in glyphs)
    with open(os.path.join(outdir, 'codes.bin'), 'wb') as f:
        f.write(codes)
    with open(os.path.join(outdir, 'glyphs.bin'), 'wb') as f:
        f.write(stream)
    # Where each glyph starts, and the end: lumi finds its glyphs without
    # reading the whole stream at start.
    offsets = [0]
    for _, g in glyphs:
        offsets.append(offsets[-1] + len(encode(g)))
    with open(os.path.join(outdir, 'offsets.bin'), 'wb') as f:
        f.write(b''.join(struct.pack('<I', o) for o in offsets))
    nstrokes = sum(len(g) for _, g in glyphs)
    print('%d glyphs, %d strokes, %d points, %d bytes' % (len(glyphs), nstrokes, len(stream) // 2, len(stream)))


if __name__ == '__main__':
    main()
