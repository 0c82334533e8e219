#!/usr/bin/env python3
"""Writes common/unicode/unicode_tables.cpp, the character tables of the
Unicode text readers:

  - GB18030 two-byte codes to Unicode (lead 0x81..0xFE, trail 0x40..0x7E,
    0x80..0xFE), and the runs of four-byte codes that give the rest of the
    Basic Multilingual Plane (the four-byte codes from 90308130 on count
    through the supplementary planes and need no table);
  - GB2312 to Unicode (rows 0xA1..0xF7) and back, the back direction also
    taking the GB18030 reading of the few codes that the two charts give
    different code points (the middle dot, the em dash);
  - stand-ins for characters that GB2312 lacks: a traditional character's
    simplified form, or a compatibility form (a full-width yen sign for the
    yen sign), found as the BIG5-to-GB table finds them
    (tools/big5_table/make_big5_table.py, with the same opencc and Unihan
    data), each given as the Unicode character of the GB2312 code; the
    full-width form of an ASCII character wins over other GB2312 characters
    of that form, and a narrow character whose form is an ASCII character
    (the no-break space, the superscript two) stands in as that character;
  - BIG5 to Unicode (lead 0xA1..0xF9, the 157 trail bytes), by Python's
    "big5" codec, for BIG5 text printed with a Unicode font file;
  - the display width of every code point: 0 for combining and format
    characters, 2 for East Asian wide and full-width ones (unicode-data's
    EastAsianWidth.txt and UnicodeData.txt), 1 for the rest.

Sources: the C library's iconv program for GB18030 (glibc reads it as
GB18030-2005, which gives the vertical punctuation forms and a few others
their Unicode characters where older tables had private-use code points),
Python's "gb2312" codec for GB2312, and the data files named above. The output depends only on them, so running the generator again
gives the same file byte for byte.

Usage: make_unicode_tables.py [--output FILE] [--stats] [--opencc-dir DIR]
                              [--opencc-dict PROGRAM] [--unihan FILE]
                              [--ucd-dir DIR]
"""

import argparse
import os
import subprocess
import sys
import unicodedata

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "big5_table"))
import make_big5_table as big5  # noqa: E402

GB18030_LEADS = range(0x81, 0xFF)  # 126
GB18030_TRAILS = list(range(0x40, 0x7F)) + list(range(0x80, 0xFF))  # 190
FOUR_BYTE_BMP_CODES = 39420  # 81308130 .. 8431A439


def FourByteCode(index):
    b4 = 0x30 + index % 10
    index //= 10
    b3 = 0x81 + index % 126
    index //= 126
    b2 = 0x30 + index % 10
    b1 = 0x81 + index // 10
    return bytes([b1, b2, b3, b4])


def IconvEach(codes, iconv):
    """The code point of each byte string in GB18030, read by the C library's
    iconv program (0 where it has none)."""
    data = b"\n".join(codes) + b"\n"
    out = subprocess.run([iconv, "-c", "-f", "GB18030", "-t", "UTF-32LE"], input=data,
                         stdout=subprocess.PIPE, check=False).stdout
    points = []
    line = []
    for i in range(0, len(out), 4):
        point = int.from_bytes(out[i:i + 4], "little")
        if point == 0x0A:
            points.append(line[0] if len(line) == 1 else 0)
            line = []
        else:
            line.append(point)
    if len(points) != len(codes):
        raise SystemExit("make_unicode_tables: iconv gave %d lines for %d codes"
                         % (len(points), len(codes)))
    return points


def Gb18030Tables(iconv):
    two = IconvEach([bytes([lead, trail]) for lead in GB18030_LEADS for trail in GB18030_TRAILS],
                    iconv)
    four = IconvEach([FourByteCode(index) for index in range(FOUR_BYTE_BMP_CODES)], iconv)
    # Runs of four-byte codes whose code points go up by one with the code;
    # a run of point 0 is of codes without a character.
    runs = []
    for index, point in enumerate(four):
        if point > 0xFFFF:
            raise SystemExit("make_unicode_tables: four-byte code %s gives %X"
                             % (FourByteCode(index).hex(), point))
        if runs and (point == runs[-1][1] == 0 or
                     (runs[-1][1] != 0 and runs[-1][1] + (index - runs[-1][0]) == point)):
            continue
        runs.append((index, point))
    return two, runs


def Gb2312Tables():
    """Returns ({GbCode: code point}, {code point: GbCode})."""
    to_unicode = {}
    from_unicode = {}
    for row in range(0xA1, 0xF8):
        for cell in range(0xA1, 0xFF):
            data = bytes([row, cell])
            try:
                char = data.decode("gb2312")
            except UnicodeDecodeError:
                continue
            code = row << 8 | cell
            to_unicode[code] = ord(char)
            from_unicode.setdefault(ord(char), code)
    for code in sorted(to_unicode):
        other = ord(bytes([code >> 8, code & 0xFF]).decode("gb18030"))
        from_unicode.setdefault(other, code)
    return to_unicode, from_unicode


def PreferFullWidth(converter):
    """Makes the compatibility forms of ASCII characters the full-width ones
    (row 3: the full-width 2, not the circled 2 of row 2)."""
    for row in (0xA3,):
        for cell in range(0xA1, 0xFF):
            char = bytes([row, cell]).decode("gb2312")
            converter.gb_by_form[unicodedata.normalize("NFKC", char)] = row << 8 | cell


def StandIns(converter, to_unicode, from_unicode, widths):
    """Returns {code point: code point of a GB2312 character, or an ASCII
    character for a narrow character whose compatibility form it is (the
    no-break space, the superscript 2)}."""
    wide_or_zero = {}
    for first, last, width in widths:
        for p in range(first, last + 1):
            wide_or_zero[p] = width
    candidates = set(range(0x80, 0x10000)) - set(range(0xD800, 0xE000))
    for table in (converter.ts, converter.st_reverse, converter.tw_variants, converter.unihan):
        candidates.update(ord(k) for k in table if len(k) == 1)
    candidates.update(ord(k) for k in big5.SAME_AS)
    stand_ins = {}
    for point in sorted(candidates):
        if point in from_unicode:
            continue
        form = unicodedata.normalize("NFKC", chr(point))
        if len(form) == 1 and 0x20 <= ord(form) < 0x7F and point not in wide_or_zero:
            stand_ins[point] = ord(form)
            continue
        code, how = converter.Convert(chr(point))
        if how == "none" and len(form) == 1 and form != chr(point):
            code, how = converter.Convert(form)  # a compatibility ideograph, simplified
        if how != "none" and code != big5.WHITE_SQUARE:
            stand_ins[point] = to_unicode[code]
    return stand_ins


def Widths(ucd_dir):
    """Returns sorted (first, last, width) runs of code points of width 0 or 2."""
    width = {}
    with open(os.path.join(ucd_dir, "EastAsianWidth.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            points, value = [x.strip() for x in line.split(";")]
            if value not in ("W", "F"):
                continue
            first, _, last = points.partition("..")
            for p in range(int(first, 16), int(last or first, 16) + 1):
                width[p] = 2
    with open(os.path.join(ucd_dir, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            if fields[2] in ("Mn", "Me", "Cf"):
                width[int(fields[0], 16)] = 0
    for p in range(0x1160, 0x1200):  # conjoining vowels and final consonants of hangul
        width[p] = 0
    runs = []
    for p in sorted(width):
        if runs and runs[-1][1] == p - 1 and runs[-1][2] == width[p]:
            runs[-1][1] = p
        else:
            runs.append([p, p, width[p]])
    return [tuple(r) for r in runs]


def Columns(items, per_line, fmt):
    out = []
    for start in range(0, len(items), per_line):
        out.append("    " + " ".join(fmt(x) for x in items[start:start + per_line]))
    return out


def Render(two, runs, to_unicode, from_unicode, stand_ins, widths):
    out = []
    out.append("// The character tables of the Unicode text readers (unicode_tables.h).")
    out.append("//")
    out.append("// Generated by tools/unicode_tables/make_unicode_tables.py. Do not edit.")
    out.append("// clang-format off")
    out.append("")
    out.append('#include "common/unicode/unicode_tables.h"')
    out.append("")
    out.append("namespace tv::unicode::tables {")
    out.append("")
    out.append("const uint32_t kGb18030TwoByte[kGb18030Leads * kGb18030Trails] = {")
    for i, lead in enumerate(GB18030_LEADS):
        row = two[i * len(GB18030_TRAILS):(i + 1) * len(GB18030_TRAILS)]
        for start in range(0, len(row), 12):
            items = " ".join("0x%04X," % x for x in row[start:start + 12])
            out.append("    %s  // %02X%02X" % (items, lead, GB18030_TRAILS[start]))
    out.append("};")
    out.append("")
    out.append("const FourByteRun kGb18030FourByteRuns[%d] = {" % len(runs))
    out += Columns(runs, 6, lambda r: "{%d, 0x%04X}," % r)
    out.append("};")
    out.append("const int kGb18030FourByteRunCount = %d;" % len(runs))
    out.append("")
    out.append("const uint16_t kGb2312ToUnicode[kGb2312Rows * kGb2312Cells] = {")
    for row in range(0xA1, 0xF8):
        cells = [to_unicode.get(row << 8 | cell, 0) for cell in range(0xA1, 0xFF)]
        for start in range(0, 94, 12):
            items = " ".join("0x%04X," % x for x in cells[start:start + 12])
            out.append("    %s  // %02X%02X" % (items, row, 0xA1 + start))
    out.append("};")
    out.append("")
    # Unicode to GB2312 in pages of 256 code points; page 0 of the data is
    # all zero and stands for every page without a GB2312 character.
    pages = sorted({p >> 8 for p in from_unicode})
    out.append("const uint8_t kUnicodeToGb2312Page[256] = {")
    index = [0] * 256
    for n, page in enumerate(pages):
        index[page] = n + 1
    out += Columns(index, 16, lambda x: "%d," % x)
    out.append("};")
    out.append("const uint16_t kUnicodeToGb2312[%d][256] = {" % (len(pages) + 1))
    out.append("    {},")
    for page in pages:
        cells = [from_unicode.get(page << 8 | i, 0) for i in range(256)]
        out.append("    {  // %02X00" % page)
        out += ["    " + line for line in Columns(cells, 12, lambda x: "0x%04X," % x)]
        out.append("    },")
    out.append("};")
    out.append("")
    out.append("const uint16_t kBig5ToUnicode[kBig5Leads * kBig5Trails] = {")
    for lead in big5.LEADS:
        points = []
        for trail in big5.TRAILS:
            char = big5.Big5Char(lead << 8 | trail)
            points.append(ord(char) if char and len(char) == 1 else 0)
        for start in range(0, len(points), 12):
            items = " ".join("0x%04X," % x for x in points[start:start + 12])
            out.append("    %s  // %02X%02X" % (items, lead, big5.TRAILS[start]))
    out.append("};")
    out.append("")
    out.append("const StandIn kGbStandIns[%d] = {" % len(stand_ins))
    out += Columns(sorted(stand_ins.items()), 6, lambda x: "{0x%04X, 0x%04X}," % x)
    out.append("};")
    out.append("const int kGbStandInCount = %d;" % len(stand_ins))
    out.append("")
    out.append("const WidthRun kWidthRuns[%d] = {" % len(widths))
    out += Columns(widths, 5, lambda r: "{0x%04X, 0x%04X, %d}," % r)
    out.append("};")
    out.append("const int kWidthRunCount = %d;" % len(widths))
    out.append("")
    out.append("}  // namespace tv::unicode::tables")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", help="file to write (default: standard output)")
    parser.add_argument("--stats", action="store_true",
                        help="print the sizes of the tables to standard error")
    big5.AddDataArguments(parser)
    parser.add_argument("--ucd-dir", default="/usr/share/unicode")
    parser.add_argument("--iconv", default="iconv", help="the C library's iconv program")
    args = parser.parse_args()

    converter = big5.Converter(args.opencc_dict, args.opencc_dir, args.unihan)
    PreferFullWidth(converter)
    two, runs = Gb18030Tables(args.iconv)
    to_unicode, from_unicode = Gb2312Tables()
    widths = Widths(args.ucd_dir)
    stand_ins = StandIns(converter, to_unicode, from_unicode, widths)
    text = Render(two, runs, to_unicode, from_unicode, stand_ins, widths)
    if args.output:
        with open(args.output, "w", encoding="ascii", newline="\n") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    if args.stats:
        unmapped = sum(1 for x in two if x == 0)
        print("GB18030 two-byte codes without a character: %d" % unmapped, file=sys.stderr)
        print("four-byte runs: %d, %d of them without characters"
              % (len(runs), sum(1 for r in runs if r[1] == 0)), file=sys.stderr)
        print("GB2312 characters: %d, code points to them: %d, pages: %d"
              % (len(to_unicode), len(from_unicode), len({p >> 8 for p in from_unicode})),
              file=sys.stderr)
        ascii_forms = sum(1 for v in stand_ins.values() if v < 0x80)
        print("stand-ins: %d, %d of them ASCII" % (len(stand_ins), ascii_forms), file=sys.stderr)
        print("width runs: %d" % len(widths), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
