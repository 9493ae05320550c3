#!/usr/bin/env python3
"""Reads the resources of the Windows programs straight from their PE files,
as the system finds them, and checks what the package promises: the icon
(16, 32, 48 and 256 pixels, one group with id 1, which the window class
loads), a manifest that declares the program DPI-aware, and a version
resource with the project's version.

usage: resources.py VERSION PROGRAM.exe [PROGRAM.exe...]
"""
import struct
import sys
import xml.etree.ElementTree as ET

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


class pe:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        assert d[:2] == b"MZ", "no DOS header"
        at = struct.unpack_from("<I", d, 0x3C)[0]
        assert d[at:at + 4] == b"PE\0\0", "no PE signature"
        nsections, optsize = struct.unpack_from("<H12xH", d, at + 6)
        opt = at + 24
        assert struct.unpack_from("<H", d, opt)[0] == 0x20B, "not a PE32+ (x86-64) image"
        # Data directory 2 (resources) of the PE32+ optional header.
        self.rsrc = struct.unpack_from("<I", d, opt + 112 + 2 * 8)[0]
        assert self.rsrc, "no resource directory"
        self.sections = []
        for i in range(nsections):
            s = opt + optsize + 40 * i
            vsize, vaddr, rawsize, rawptr = struct.unpack_from("<IIII", d, s + 8)
            self.sections.append((vaddr, max(vsize, rawsize), rawptr))

    def offset(self, rva):
        for vaddr, size, rawptr in self.sections:
            if vaddr <= rva < vaddr + size:
                return rawptr + rva - vaddr
        raise AssertionError("address %#x in no section" % rva)

    def entries(self, diroff):
        """(id, offset, is a directory) of one level of the resource tree."""
        d = self.data
        base = self.offset(self.rsrc)
        named, ids = struct.unpack_from("<HH", d, base + diroff + 12)
        out = []
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", d, base + diroff + 16 + 8 * i)
            out.append((name, target & 0x7FFFFFFF, bool(target & 0x80000000)))
        return out

    def resources(self, rtype):
        """{id: bytes} of one type, first language of each."""
        d = self.data
        base = self.offset(self.rsrc)
        found = {}
        for tid, toff, _ in self.entries(0):
            if tid != rtype:
                continue
            for nid, noff, _ in self.entries(toff):
                _, loff, _ = self.entries(noff)[0]
                rva, size = struct.unpack_from("<II", d, base + loff)
                found[nid] = d[self.offset(rva):self.offset(rva) + size]
        return found


def utf16z(data, at):
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def versionstrings(block):
    """The fixed file version and the strings of a VS_VERSIONINFO block."""
    fixed = None
    strings = {}

    def walk(at, end, depth):
        nonlocal fixed
        while at + 6 <= end:
            length, valuelen, kind = struct.unpack_from("<HHH", block, at)
            if length == 0:
                break
            key, p = utf16z(block, at + 6)
            p = (p + 3) & ~3
            if key == "VS_VERSION_INFO":
                sig, _, ms, ls = struct.unpack_from("<IIII", block, p)
                assert sig == 0xFEEF04BD, "bad VS_FIXEDFILEINFO"
                fixed = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
                q = (p + valuelen + 3) & ~3
                walk(q, at + length, depth + 1)
            elif kind == 1 and valuelen and depth >= 3:
                strings[key] = utf16z(block, p)[0]
            else:
                walk(p, at + length, depth + 1)
            at = (at + length + 3) & ~3

    walk(0, len(block), 0)
    return fixed, strings


def check(path, version):
    problems = []
    image = pe(path)

    groups = image.resources(RT_GROUP_ICON)
    icons = image.resources(RT_ICON)
    if 1 not in groups:
        problems.append("no icon group with id 1 (the window class icon)")
    else:
        g = groups[1]
        count = struct.unpack_from("<H", g, 4)[0]
        sizes = []
        for i in range(count):
            width, height, _, _, _, _, _, iconid = struct.unpack_from("<BBBBHHIH", g, 6 + 14 * i)
            sizes.append(width or 256)
            if (width or 256) != (height or 256):
                problems.append("icon %d is not square" % iconid)
            if iconid not in icons:
                problems.append("icon %d of the group is missing" % iconid)
        if sorted(sizes) != [16, 32, 48, 256]:
            problems.append("icon sizes %s, wanted 16, 32, 48, 256" % sorted(sizes))

    manifests = image.resources(RT_MANIFEST)
    if list(manifests) != [1]:
        problems.append("manifests %s, wanted one with id 1" % sorted(manifests))
    else:
        root = ET.fromstring(manifests[1])
        ns2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
        ns2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
        aware = [e.text.strip().lower() for e in root.iter(ns2005 + "dpiAware")]
        awareness = [e.text.replace(" ", "").split(",") for e in root.iter(ns2016 + "dpiAwareness")]
        if aware != ["true/pm"]:
            problems.append("dpiAware %s, wanted true/pm" % aware)
        if not awareness or awareness[0][0] != "PerMonitorV2":
            problems.append("dpiAwareness %s, wanted PerMonitorV2 first" % awareness)
        oses = [e.get("Id") for e in root.iter("{urn:schemas-microsoft-com:compatibility.v1}supportedOS")]
        if "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" not in oses:
            problems.append("Windows 10 is not among the supported systems")

    versions = image.resources(RT_VERSION)
    if 1 not in versions:
        problems.append("no version resource")
    else:
        fixed, strings = versionstrings(versions[1])
        want = tuple(int(x) for x in version.split(".")) + (0,)
        if fixed != want[:4]:
            problems.append("file version %s, wanted %s" % (fixed, want[:4]))
        for key in ("FileVersion", "ProductVersion"):
            if strings.get(key) != version:
                problems.append("%s %r, wanted %r" % (key, strings.get(key), version))
        name = path.replace("\\", "/").rsplit("/", 1)[-1]
        if strings.get("OriginalFilename") != name:
            problems.append("OriginalFilename %r, wanted %r" % (strings.get("OriginalFilename"), name))
    return problems


def main():
    version = sys.argv[1]
    bad = False
    for path in sys.argv[2:]:
        try:
            problems = check(path, version)
        except (AssertionError, struct.error, ET.ParseError) as e:
            problems = ["unreadable resources: %s" % e]
        for p in problems:
            print("%s: %s" % (path, p))
        if not problems:
            print("%s: icon, manifest and version %s in place" % (path, version))
        bad = bad or bool(problems)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
