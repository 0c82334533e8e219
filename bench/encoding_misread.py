#!/usr/bin/env python3
"""How often ENCODING=AUTO misreads real text.

Builds a corpus from Debian's packaged texts (fortunes-zh: Chinese; and,
when installed, fortunes-de, fortunes-cs and fortunes-ru for European
UTF-8), converts the Chinese pieces to GB2312 with iconv (keeping only
those that convert back unchanged), and runs the encoding_probe tool, which
tells each piece as tolvane's AUTO pre-scan does. Prints, for each kind of
piece, how many there were, how many were misread, and how many choices
were reported as in doubt.

    bench/encoding_misread.py [--build build] [--limit N]
"""
import argparse
import os
import random
import struct
import subprocess
import sys

FORTUNES = "/usr/share/games/fortunes"
CHINESE = ["chinese", "song100", "tang300"]
EUROPEAN = {"German": "de", "Czech": "cs", "Russian": "ru"}


def fortunes_of(path):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    return [p.strip("\n") for p in text.split("\n%\n") if p.strip()]


def iconv(pieces, src, dst):
    """Converts the pieces in one run of iconv; None for a piece that fails."""
    sep = b"\x00"
    data = sep.join(pieces)
    out = subprocess.run(["iconv", "-c", "-f", src, "-t", dst], input=data,
                         capture_output=True).stdout
    parts = out.split(sep)
    if len(parts) != len(pieces):
        sys.exit("iconv lost the separators")
    return parts


def to_gb2312(pieces_utf8):
    gb = iconv(pieces_utf8, "UTF-8", "GB2312")
    back = iconv(gb, "GB2312", "UTF-8")
    return [g if b == u else None for g, b, u in zip(gb, back, pieces_utf8)]


def has_high(b):
    return any(c >= 0x80 for c in b)


def probe(tool, pieces):
    data = b"".join(struct.pack("<I", len(p)) + p for p in pieces)
    out = subprocess.run([tool], input=data, capture_output=True, check=True).stdout
    lines = out.decode().splitlines()
    if len(lines) != len(pieces):
        sys.exit("encoding_probe gave %d answers for %d pieces" % (len(lines), len(pieces)))
    return [l.split() for l in lines]


def report(name, tool, pieces, expected, examples):
    pieces = [p for p in pieces if p is not None and has_high(p)]
    if not pieces:
        return
    answers = probe(tool, pieces)
    wrong = [p for p, a in zip(pieces, answers) if a[0] != expected]
    doubtful = sum(1 for a in answers if len(a) > 1)
    rate = 100.0 * len(wrong) / len(pieces)
    print("%-44s %7d  misread %6d (%6.3f %%)  in doubt %6d" %
          (name, len(pieces), len(wrong), rate, doubtful))
    for p in wrong[:examples]:
        print("    e.g. %r" % p[:60])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--limit", type=int, default=20000, help="pieces of each kind at most")
    ap.add_argument("--examples", type=int, default=0, help="misread pieces to show")
    args = ap.parse_args()
    tool = os.path.join(args.build, "bench", "encoding_probe")
    rnd = random.Random(24)

    docs = []
    for name in CHINESE:
        docs += fortunes_of(os.path.join(FORTUNES, name))
    lines = [l for d in docs for l in d.split("\n") if l.strip()]
    text = "".join(lines)
    hanzi_runs = []
    for n in (1, 2, 3):
        starts = [i for i in range(len(text) - n) if all(ord(c) > 0x7F for c in text[i:i + n])]
        rnd.shuffle(starts)
        hanzi_runs.append((n, [text[i:i + n].encode() for i in starts[:args.limit]]))
    lines_u8 = [l.encode() for l in lines][:args.limit * 2]
    docs_u8 = [d.encode() + b"\n" for d in docs][:args.limit]

    print("%-44s %7s" % ("kind of piece", "pieces"))
    for n, runs in hanzi_runs:
        report("GB2312, %d character%s" % (n, "s" if n > 1 else ""), tool, to_gb2312(runs), "gb",
               args.examples)
    report("GB2312, single lines", tool, to_gb2312(lines_u8), "gb", args.examples)
    report("GB2312, whole fortunes", tool, to_gb2312(docs_u8), "gb", args.examples)
    for n, runs in hanzi_runs:
        report("UTF-8 Chinese, %d character%s" % (n, "s" if n > 1 else ""), tool, runs, "utf8",
               args.examples)
    report("UTF-8 Chinese, single lines", tool, lines_u8, "utf8", args.examples)
    report("UTF-8 Chinese, whole fortunes", tool, docs_u8, "utf8", args.examples)
    # A stray Windows-1252 byte (a right single quote) in UTF-8 text.
    stray = []
    for d in docs_u8:
        if not has_high(d):
            continue
        i = rnd.randrange(len(d) + 1)
        while 0 < i < len(d) and (d[i] & 0xC0) == 0x80:
            i -= 1
        stray.append(d[:i] + b"\x92" + d[i:])
    report("UTF-8 Chinese fortunes, one stray byte", tool, stray, "utf8", args.examples)
    for language, folder in EUROPEAN.items():
        path = os.path.join(FORTUNES, folder)
        if not os.path.isdir(path):
            continue
        eu_docs = []
        for name in sorted(os.listdir(path)):
            if "." not in name:
                eu_docs += fortunes_of(os.path.join(path, name))
        eu_lines = [l.encode() for d in eu_docs for l in d.split("\n")]
        report("UTF-8 %s, single lines" % language, tool, eu_lines[:args.limit], "utf8",
               args.examples)
        report("UTF-8 %s, whole fortunes" % language, tool,
               [d.encode() + b"\n" for d in eu_docs][:args.limit], "utf8", args.examples)


if __name__ == "__main__":
    main()
