#!/usr/bin/env python3
"""Compiler launcher for clang builds of code that wants -fexec-charset=GBK.

clang only knows UTF-8 as the execution character set, while lumi's
platform-free code is compiled with -fexec-charset=GBK so that its Chinese
texts are GBK bytes. For a compile that carries that flag this launcher
preprocesses the source (writing the dependency file as asked), rewrites every
ordinary narrow string and character literal that holds non-ASCII characters
into octal escapes of their GBK bytes, and compiles the result without the
flag. Other compiles (and link steps) run unchanged.

Use: CMAKE_CXX_COMPILER_LAUNCHER=python3;<this file>
"""
import os
import subprocess
import sys
import tempfile

FLAG = "-fexec-charset=GBK"


def convert(src: str) -> str:
    out = []
    i, n = 0, len(src)
    while i < n:
        c = src[i]
        if c in "\"'":
            # The literal's prefix decides whether it is an ordinary narrow one.
            j = len(out) - 1
            prefix = ""
            while j >= 0 and (out[j].isalnum() or out[j] == "_"):
                prefix = out[j] + prefix
                j -= 1
            raw = prefix.endswith("R") and c == '"'
            k = i + 1
            if raw:
                d = src.index("(", k)
                delim = ")" + src[k:d] + '"'
                end = src.index(delim, d) + len(delim)
                out.append(src[i:end])
                i = end
                continue
            while k < n and src[k] != c:
                if src[k] == "\\":
                    k += 1
                if src[k] == "\n":
                    break
                k += 1
            body = src[i + 1:k]
            if prefix in ("", "R") and any(ord(ch) > 127 for ch in body):
                # Escape every non-ASCII character; octal escapes end after
                # three digits, so the next character can never join them.
                body = "".join(ch if ord(ch) < 128 else "".join("\\%03o" % b for b in ch.encode("gbk"))
                               for ch in body)
            out.append(c + body + (src[k] if k < n else ""))
            i = k + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def main() -> int:
    cmd = sys.argv[1:]
    if FLAG not in cmd or "-c" not in cmd:
        return subprocess.call(cmd)
    cmd = [a for a in cmd if a != FLAG]
    src = next(a for a in reversed(cmd) if a.endswith((".cpp", ".cc", ".cxx", ".c")))
    o = cmd.index("-o")
    obj = cmd[o + 1]
    with tempfile.TemporaryDirectory() as tmp:
        ii = os.path.join(tmp, "unit.ii")
        pre = list(cmd)
        pre[pre.index("-c")] = "-E"
        pre[o + 1] = ii
        r = subprocess.call(pre)
        if r:
            return r
        with open(ii, encoding="utf-8", errors="surrogateescape") as f:
            text = convert(f.read())
        with open(ii, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(text)
        comp, skip = [], 0
        for a in cmd:
            if skip:
                skip -= 1
                continue
            if a in ("-MT", "-MF", "-MQ", "-I", "-D", "-isystem", "-include"):
                skip = 1
                continue
            if a in ("-MD", "-MMD") or a.startswith(("-I", "-D", "-isystem")):
                continue
            comp.append(a)
        comp[comp.index(src)] = ii
        comp[comp.index("-o") + 1] = obj
        return subprocess.call(comp)


if __name__ == "__main__":
    sys.exit(main())
