#!/usr/bin/env python3
"""Builds the benchmark documents in a directory: each document as GB2312
(or HZ / BIG5, for the bundled samples) for tolvane and as UTF-8 for the
programs it is compared with.

Documents:
  fortunes  the Chinese collection of fortunes-zh (colour escapes removed)
  tang300   the Tang poems of fortunes-zh
  song100   the Song lyrics of fortunes-zh
  zipf      a long GB text generated from a seed: GB2312 level-1 characters
            drawn from a Zipf distribution, with punctuation, paragraphs and
            a little ASCII
  *-head    the first 4400 lines (100 pages of 44 lines) of fortunes and the
            first 1100 (25 pages) of zipf, for the slower programs
  samples   the bundled samples (GB, HZ, BIG5)

Every line is folded to at most 83 bytes in GB2312, so that tolvane (84
columns) and the other programs lay out the same lines.
Writes an index file `docs.tsv`: name, tolvane file, reader (gb / big5),
UTF-8 file.
"""

import argparse
import os
import random
import re
import subprocess
import sys

FORTUNES = "/usr/share/games/fortunes"
# A line that fills the 84 columns moves the printer to the next line by
# itself, so a line end after it would give an empty line: fold to 83.
LINE_BYTES = 83
ANSI = re.compile(r"\x1b\[[0-9;]*[A-Za-z]")


def iconv(data: bytes, src: str, dst: str) -> bytes:
    """Converts with iconv, dropping what the target cannot hold."""
    return subprocess.run(["iconv", "-c", "-f", src, "-t", dst], input=data,
                          stdout=subprocess.PIPE, check=False).stdout


def gb_width(ch: str) -> int:
    return 1 if ord(ch) < 0x80 else 2


def fold(text: str) -> str:
    """Folds every line to at most LINE_BYTES bytes of GB2312; TABs become
    spaces so that both sides count columns alike."""
    out = []
    for line in text.replace("\t", "    ").split("\n"):
        cur, width = [], 0
        for ch in line:
            w = gb_width(ch)
            if width + w > LINE_BYTES:
                out.append("".join(cur))
                cur, width = [], 0
            cur.append(ch)
            width += w
        out.append("".join(cur))
    return "\n".join(out)


def gb_roundtrip(text: str) -> str:
    """Keeps only what GB2312 can hold, the way `iconv -c` converts."""
    gb = iconv(text.encode("utf-8"), "UTF-8", "GB2312")
    return gb.decode("gb2312", errors="ignore")


def level1_chars():
    chars = []
    for row in range(0xB0, 0xD8):
        for cell in range(0xA1, 0xFF):
            if row == 0xD7 and cell > 0xF9:
                break
            chars.append(bytes([row, cell]).decode("gb2312"))
    return chars


def zipf_text(seed: int, target_bytes: int) -> str:
    """Paragraphs of Zipf-distributed level-1 characters with punctuation."""
    rng = random.Random(seed)
    chars = level1_chars()
    rng.shuffle(chars)  # level 1 is in pinyin order: give ranks at random
    weights = [1.0 / (rank + 1) for rank in range(len(chars))]
    cum, total = [], 0.0
    for w in weights:
        total += w
        cum.append(total)
    punct = [("，", 0.075), ("。", 0.04), ("、", 0.012), ("；", 0.004),
             ("：", 0.004), ("？", 0.003), ("！", 0.003)]
    out, size = [], 0
    while size < target_bytes:
        para = ["    "]
        length = int(rng.expovariate(1 / 180)) + 20
        quote = False
        for _ in range(length):
            r = rng.random()
            acc = 0.0
            for p, prob in punct:
                acc += prob
                if r < acc:
                    para.append(p)
                    break
            else:
                if r < 0.148 and not quote:
                    para.append("“")
                    quote = True
                elif r < 0.152 and quote:
                    para.append("”")
                    quote = False
                elif r < 0.155:
                    para.append(" %d " % rng.randint(1, 2030))
                else:
                    x = rng.random() * total
                    lo, hi = 0, len(cum) - 1
                    while lo < hi:
                        mid = (lo + hi) // 2
                        if cum[mid] < x:
                            lo = mid + 1
                        else:
                            hi = mid
                    para.append(chars[lo])
        if quote:
            para.append("”")
        para.append("。")
        text = "".join(para)
        out.append(text)
        size += sum(gb_width(c) for c in text) + 1
    return "\n".join(out) + "\n"


def write_pair(outdir, name, text, index, head_lines=0):
    """Writes NAME.gb and NAME.txt (UTF-8) of the same folded GB text; with
    head_lines, also NAME-head.gb and NAME-head.txt of its first lines."""
    text = fold(gb_roundtrip(text))
    if head_lines:
        head = "\n".join(text.split("\n")[:head_lines]) + "\n"
        write_pair(outdir, name + "-head", head, index)
    gb = os.path.join(outdir, name + ".gb")
    u8 = os.path.join(outdir, name + ".txt")
    with open(gb, "wb") as f:
        f.write(text.encode("gb2312"))
    with open(u8, "w", encoding="utf-8") as f:
        f.write(text)
    index.append((name, gb, "gb", u8))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("outdir")
    ap.add_argument("--samples", required=True, help="the bundled samples directory")
    ap.add_argument("--seed", type=int, default=20240101)
    ap.add_argument("--zipf-bytes", type=int, default=2_000_000)
    ap.add_argument("--head-lines", type=int, default=4400,
                    help="lines of the shorter copy of fortunes")
    ap.add_argument("--zipf-head-lines", type=int, default=1100,
                    help="lines of the shorter copy of zipf (its pages are dense)")
    args = ap.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    index = []

    for name, fname in (("fortunes", "chinese"), ("tang300", "tang300"),
                        ("song100", "song100")):
        path = os.path.join(FORTUNES, fname)
        if not os.path.exists(path):
            sys.exit("missing %s (Debian package fortunes-zh)" % path)
        with open(path, "rb") as f:
            text = ANSI.sub("", f.read().decode("utf-8", errors="replace"))
        write_pair(args.outdir, name, text, index,
                   args.head_lines if name == "fortunes" else 0)

    write_pair(args.outdir, "zipf", zipf_text(args.seed, args.zipf_bytes), index,
               args.zipf_head_lines)

    # The bundled samples are printed as they are; the UTF-8 copy is for the
    # other programs.
    for fname, codec, reader in (("gb-sample.gb", "gb2312", "gb"),
                                 ("hz-sample.hz", "hz", "gb"),
                                 ("big5-sample.b5", "big5", "big5")):
        src = os.path.join(args.samples, fname)
        name = fname.split(".")[0]
        with open(src, "rb") as f:
            raw = f.read()
        u8 = os.path.join(args.outdir, name + ".txt")
        with open(u8, "w", encoding="utf-8") as f:
            f.write(raw.decode(codec, errors="replace"))
        index.append((name, os.path.abspath(src), reader, u8))

    with open(os.path.join(args.outdir, "docs.tsv"), "w") as f:
        for row in index:
            f.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
