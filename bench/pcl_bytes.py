#!/usr/bin/env python3
"""What the bytes of a tolvane job are, per page.

    bench/pcl_bytes.py OUT.PCL [...]

Reads the PCL command by command and prints, for each file, the bytes a
page (form feeds) of: glyph downloads (the character-code command and the
character data), soft-font headers, soft-font selections (primary and
secondary), shifts, ASCII-font macro calls, moves to the right (spaces
sent as a move), other commands, line ends (CR, LF), text bytes (ASCII
and soft-font codes), and all that is not a glyph download. The blank
characters of the soft fonts (a space at code 32, one per font and job)
count with the soft-font headers. It is a benchmark, not a test.
"""
import re
import sys

COMMAND = re.compile(rb"\x1b([!-/])([`-~]?)((?:[-+]?[0-9.]*[`-~])*[-+]?[0-9.]*[@-^])")
PART = re.compile(rb"([-+]?[0-9.]*)([`-~@-^])")


def classify(data):
    counts = {}

    def add(kind, n):
        counts[kind] = counts.get(kind, 0) + n

    i = 0
    pages = 0
    blank = False
    while i < len(data):
        b = data[i]
        if b != 0x1B:
            if b in (0x0D, 0x0A):
                add("line ends", 1)
            elif b in (0x0E, 0x0F):
                add("shifts", 1)
            elif b == 0x0C:
                pages += 1
                add("form feeds", 1)
            else:
                add("text", 1)
            i += 1
            continue
        m = COMMAND.match(data, i)
        if not m:
            add("other commands", 2)
            i += 2
            continue
        start = i
        i = m.end()
        par, group, parts = m.group(1), m.group(2), PART.findall(m.group(3))
        letters = [(v, l.upper()) for v, l in parts]
        kind = "other commands"
        if par == b"*" and group == b"c" and letters[-1][1] == b"E":
            blank = letters[-1][0] == b"32"
            kind = "soft-font headers" if blank else "downloads"
        elif par == b"(" and group == b"s" and letters[-1][1] == b"W":
            i += int(letters[-1][0])
            kind = "soft-font headers" if blank else "downloads"
            blank = False
        elif par == b")" and group == b"s" and letters[-1][1] == b"W":
            i += int(letters[-1][0])
            kind = "soft-font headers"
        elif par in (b"(", b")") and group == b"" and letters[-1][1] == b"X":
            kind = "selections"
        elif par == b"&" and group == b"f" and data[start:i] == b"\x1b&f1y2X":
            kind = "ASCII macro calls"
        elif par == b"&" and group == b"a" and letters[-1][1] == b"H" and letters[-1][0][:1] == b"+":
            kind = "moves"
        add(kind, i - start)
    return pages, counts


def main():
    kinds = ["downloads", "soft-font headers", "selections", "shifts", "ASCII macro calls",
             "moves", "other commands", "line ends", "form feeds", "text"]
    print("| file | pages | " + " | ".join(kinds) + " | not glyph downloads |")
    print("|---|---:|" + "---:|" * (len(kinds) + 1))
    for name in sys.argv[1:]:
        with open(name, "rb") as f:
            pages, counts = classify(f.read())
        per = max(pages, 1)
        cells = [f"{counts.get(k, 0) / per:.0f}" for k in kinds]
        other = sum(v for k, v in counts.items() if k != "downloads")
        print(f"| {name} | {pages} | " + " | ".join(cells) + f" | {other / per:.0f} |")


if __name__ == "__main__":
    main()
