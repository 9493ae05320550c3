#!/usr/bin/python3
"""Builds the input method's tables in data/ime from the Rime dictionaries
that Debian installs under /usr/share/rime-data.

Output (all little-endian, codes 8 bytes of lowercase letters then zeros):
  chartable.bin    2 bytes per character, grouped by syllable a..z, each group
                   by weight, highest first; a position is a character number
  pinyincodes.bin  8-byte syllable per record, in code order
  pinyinchars.bin  int32 character number per record (parallel)
  hintchars.bin    int32 character number per record, in code order
  hintcodes.bin    8-byte wubi code per record (parallel)
  wubicodes.bin    8-byte code per entry
  wubioffsets.bin  int32, entries + 1 values, into wubitext.bin
  wubitext.bin     GBK texts back to back
and SOURCES.md with the counts and where everything came from.

Run it with Debian's own python3 (no third-party modules are needed).
"""
import os
import struct
import subprocess
import sys

RIME = os.environ.get("RIME_DATA", "/usr/share/rime-data")
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "..", "data", "ime"))

# Standard wubi 86 key names. The source carries most of them as commented
# lines; where the key name is the letter's short-code character itself (a 工,
# w 人) the table would get one character twice, so the key's next root
# character stands in (a 戈, w 八), as wubi keyboards label them.
KEYNAMES = {
    "g": "王", "f": "土", "d": "大", "s": "木", "a": "工",
    "h": "目", "j": "日", "k": "口", "l": "田", "m": "山",
    "t": "禾", "r": "白", "e": "月", "w": "人", "q": "金",
    "y": "言", "u": "立", "i": "水", "o": "火", "p": "之",
    "n": "已", "b": "子", "v": "女", "c": "又", "x": "纟",
}
SECONDROOT = {"a": "戈", "w": "八"}


def rows(path, comments=False):
    """Data lines of a Rime dict.yaml (after the '...' header end), split on
    tabs. With comments, commented data lines come back too, marked."""
    body = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line == "...":
                body = True
                continue
            if not body or not line:
                continue
            if line.startswith("#"):
                if comments:
                    yield True, line[1:].split("\t")
                continue
            yield False, line.split("\t")


def gb2312hanzi(text):
    """GBK bytes when every character is a GB2312 hanzi (lead B0-F7)."""
    try:
        b = text.encode("gb2312")
    except UnicodeEncodeError:
        return None
    if len(b) != 2 * len(text):
        return None
    for i in range(0, len(b), 2):
        if not (0xB0 <= b[i] <= 0xF7 and 0xA1 <= b[i + 1] <= 0xFE):
            return None
    return b


def allgb2312hanzi():
    out = []
    for lead in range(0xB0, 0xF8):
        for trail in range(0xA1, 0xFF):
            try:
                out.append(bytes([lead, trail]).decode("gb2312"))
            except UnicodeDecodeError:
                pass
    return out


def code8(code):
    b = code.encode("ascii")
    assert 1 <= len(b) <= 8, code
    return b + b"\0" * (8 - len(b))


def codekey(code):
    # Code order: the 8 bytes read as an unsigned little-endian number.
    return struct.unpack("<Q", code8(code))[0]


def weight(field):
    field = field.strip()
    if field.endswith("%"):
        return float(field[:-1])
    return float(field) if field else 0.0


def mendsyllable(s):
    # ü is typed v: the source writes lüe/nüe as lue/nue (and lü/nü as lv/nv).
    if s in ("lue", "nue"):
        return s[0] + "ve"
    return s


def buildpinyin():
    """[(syllable, character, weight, source index)] of the pinyin table."""
    recs = []
    seen = set()
    src = os.path.join(RIME, "pinyin_simp.dict.yaml")
    for i, (_, r) in enumerate(rows(src)):
        if len(r) < 2 or len(r[0]) != 1 or not gb2312hanzi(r[0]):
            continue
        w = weight(r[2]) if len(r) > 2 else 0
        syl = mendsyllable(r[1].strip())
        if w < 1 or not syl.isascii() or not syl.isalpha() or (r[0], syl) in seen:
            continue
        seen.add((r[0], syl))
        recs.append((syl, r[0], w, i))
    have = {c for _, c, _, _ in recs}
    missing = [c for c in allgb2312hanzi() if c not in have]
    filled = []
    luna = os.path.join(RIME, "luna_pinyin.dict.yaml")
    base = len(recs) + 1000000
    for i, (_, r) in enumerate(rows(luna)):
        if len(r) >= 2 and r[0] in missing:
            syl = mendsyllable(r[1].strip())
            if syl.isascii() and syl.isalpha() and (r[0], syl) not in seen:
                seen.add((r[0], syl))
                recs.append((syl, r[0], 0.0, base + i))
                filled.append((r[0], syl))
    return recs, filled


def buildwubi():
    """[(code, text, weight, source index)] before ordering; the number of
    duplicates dropped; the key-name entries added."""
    src = os.path.join(RIME, "wubi86.dict.yaml")
    entries = []
    seen = set()
    keynames = {}
    dups = 0
    for i, (commented, r) in enumerate(rows(src, comments=True)):
        if len(r) < 2:
            continue
        text, code = r[0], r[1].strip()
        w = weight(r[2]) if len(r) > 2 else 0
        if commented:
            if len(code) == 1 and gb2312hanzi(text) and len(text) == 1:
                keynames[code] = (text, w, i)
            continue
        if not (1 <= len(code) <= 4 and all("a" <= ch <= "y" for ch in code)):
            continue
        if not (1 <= len(text) <= 9 and gb2312hanzi(text)):
            continue
        if (code, text) in seen:
            dups += 1
            continue
        seen.add((code, text))
        entries.append((code, text, w, i))
    added = []
    for letter in "abcdefghijklmnopqrstuvwxy":
        short = [e for e in entries if e[0] == letter]
        assert len(short) == 1, (letter, short)
        if letter in keynames:
            text, w, i = keynames[letter]
        else:
            text = KEYNAMES[letter]
            if text == short[0][1]:
                text = SECONDROOT[letter]
            w, i = short[0][2] - 1, short[0][3] + 0.5
            added.append((letter, text))
        assert gb2312hanzi(text) and text != short[0][1], letter
        entries.append((letter, text, w, i))
    entries.sort(key=lambda e: (e[0][:3], len(e[0]), -e[2], e[3]))
    return entries, dups, added


def pkgversion(pkg):
    try:
        return subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg],
                              capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def main():
    os.makedirs(OUT, exist_ok=True)
    pinyin, filled = buildpinyin()
    # chartable: groups by syllable in alphabetical order, by weight within.
    pinyin.sort(key=lambda r: (r[0], -r[2], r[3]))
    chartable = [c for _, c, _, _ in pinyin]
    syllables = [s for s, _, _, _ in pinyin]
    n = len(chartable)
    pindex = sorted(range(n), key=lambda k: (codekey(syllables[k]), k))

    wubi, dups, added = buildwubi()

    # Hint code: the longest code of the character's single-character
    # entries, ties by weight (the dictionary order already has the weights).
    best = {}
    for code, text, w, i in wubi:
        if len(text) != 1:
            continue
        cur = best.get(text)
        if cur is None or len(code) > len(cur[0]) or (len(code) == len(cur[0]) and w > cur[1]):
            best[text] = (code, w)
    nohint = sorted({c for c in chartable if c not in best})
    assert not nohint, "characters without a wubi code: " + "".join(nohint)
    hints = [best[c][0] for c in chartable]
    hindex = sorted(range(n), key=lambda k: (codekey(hints[k]), k))

    def write(name, data):
        with open(os.path.join(OUT, name + ".bin"), "wb") as f:
            f.write(data)

    write("chartable", b"".join(c.encode("gb2312") for c in chartable))
    write("pinyincodes", b"".join(code8(syllables[k]) for k in pindex))
    write("pinyinchars", b"".join(struct.pack("<i", k) for k in pindex))
    write("hintchars", b"".join(struct.pack("<i", k) for k in hindex))
    write("hintcodes", b"".join(code8(hints[k]) for k in hindex))
    texts = [t.encode("gb2312") for _, t, _, _ in wubi]
    offs = [0]
    for t in texts:
        offs.append(offs[-1] + len(t))
    write("wubicodes", b"".join(code8(c) for c, _, _, _ in wubi))
    write("wubioffsets", b"".join(struct.pack("<i", o) for o in offs))
    write("wubitext", b"".join(texts))

    bylen = [sum(1 for c, _, _, _ in wubi if len(c) == k) for k in range(1, 5)]
    hintlen = [sum(1 for h in hints if len(h) == k) for k in range(1, 5)]
    pkgs = ["rime-data-pinyin-simp", "rime-data-luna-pinyin", "rime-data-wubi"]
    vers = {p: pkgversion(p) for p in pkgs}
    md = f"""# Input-method tables: provenance

Generated by `tools/ime/regenerate.sh` (which runs `tools/ime/gentables.py`
with Debian's /usr/bin/python3); do not edit the .bin files by hand.

## Sources

| Debian package | Version | File | Licence |
|---|---|---|---|
| rime-data-pinyin-simp | {vers[pkgs[0]]} | pinyin_simp.dict.yaml (derived from the Android Pinyin IME) | Apache-2.0 |
| rime-data-luna-pinyin | {vers[pkgs[1]]} | luna_pinyin.dict.yaml (readings of GB2312 characters missing above) | LGPL-3 |
| rime-data-wubi | {vers[pkgs[2]]} | wubi86.dict.yaml (from ibus-table, after Wang Yongmin's wubi 86) | LGPL-3.0 |

## Counts

- chartable / pinyin index / hint index: {n} records, {len(set(chartable))} distinct characters, {len(set(syllables))} syllables.
- Characters taken from luna_pinyin because pinyin_simp has no reading of weight 1 or more for them: {len({c for c, _ in filled})} ({"".join(sorted({c for c, _ in filled}))}), {len(filled)} records.
- Hint codes of 1, 2, 3, 4 letters: {", ".join(str(x) for x in hintlen)}.
- Wubi dictionary: {len(wubi)} entries; codes of 1, 2, 3, 4 letters: {", ".join(str(x) for x in bylen)}; text {offs[-1]} bytes; {dups} duplicate (code, text) lines of the source dropped.

## Choices

- Pinyin: single GB2312 hanzi (lead byte B0-F7) of pinyin_simp with weight at least 1, once under each syllable; groups by syllable in alphabetical order, within a group by weight, highest first (source order on ties). Characters still missing come from luna_pinyin with all their readings, at the end of their groups.
- ü is written v: pinyin_simp's lue and nue become lve and nve (lv and nv are already so).
- The pinyin index is the character table in code order (8 bytes as an unsigned little-endian number), ties by character number; the hint index likewise by hint code.
- Wubi: entries whose text is 1 to 9 GB2312 hanzi and whose code is 1 to 4 letters a-y; groups by the first three letters, shorter codes first, then by weight, highest first (source order on ties).
- Each single letter has its short-code character and its key-name character; the key names come from the source's commented lines, and where it has none the standard wubi 86 key name is used ({", ".join(l + " " + t for l, t in added)}; for a and w the key name is the short-code character itself, so the key's next root character stands in).
- Hint code: the longest code among the character's single-character entries, ties by weight.
"""
    with open(os.path.join(OUT, "SOURCES.md"), "w", encoding="utf-8") as f:
        f.write(md)
    print(f"pinyin {n} records, wubi {len(wubi)} entries ({bylen}), text {offs[-1]} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
