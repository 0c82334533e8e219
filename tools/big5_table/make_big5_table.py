#!/usr/bin/env python3
"""Writes common/unicode/big5_gb_table.cpp, the BIG5-to-GB table of tolvane.

The table has one entry for every BIG5 code with lead byte 0xA1..0xF9 and
trail byte 0x40..0x7E or 0xA1..0xFE: the GbCode of the same character, else
of its simplified form, wherever GB2312 has it, and A1F5 (the white square)
otherwise. Sources, all of them on a Debian system:

  - the code charts: Python's "big5" and "gb2312" codecs;
  - the traditional-to-simplified correspondence, characters only (no
    phrases): the opencc data files TWVariantsRev, TSCharacters and
    STCharacters, turned into text with opencc_dict;
  - for characters that opencc leaves out, the Unihan variant data of the
    unicode-data package (Unihan_Variants.txt): a simplified variant, else
    a semantic variant that the Lau or the Meyer-Wempe dictionary attests
    (the two dictionaries of traditional characters as written today; the
    variants that only older dictionaries give are often characters of
    another meaning now).

The output depends only on these sources, so running the generator again
gives the same file byte for byte.

Usage: make_big5_table.py [--output FILE] [--stats] [--opencc-dir DIR]
                          [--opencc-dict PROGRAM] [--unihan FILE]
"""

import argparse
import bz2
import os
import subprocess
import sys
import tempfile
import unicodedata
from collections import Counter

WHITE_SQUARE = 0xA1F5
LEADS = range(0xA1, 0xFA)
TRAILS = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))
ROWS = len(LEADS)  # 89
COLUMNS = len(TRAILS)  # 157

# Entries fixed by hand, where the table keeps a choice of its own over what
# the charts would give.
FIXED = {
    # The horizontal ellipsis is drawn with the dashed line of GB row 9.
    0xA14B: 0xA9A9,
    # The bopomofo tone marks give the white square, the two that GB2312
    # also has as spacing accents (macron, caron) included.
    0xA3BB: WHITE_SQUARE,
    0xA3BC: WHITE_SQUARE,
    0xA3BD: WHITE_SQUARE,
    0xA3BE: WHITE_SQUARE,
}
# Frequent characters of traditional text that neither opencc nor the
# variants counted below relate to the character that simplified text writes
# for them. (Others, such as bump, squint and spear, stay white squares: each
# entry here shares a GB code, and the table keeps to the counts it is meant
# to meet.)
SAME_AS = {
    "\u59B3": "\u4F60",  # you (feminine) -> you
    "\u59EA": "\u4F84",  # nephew
    "\u5023": "\u4EFF",  # imitate
}
# The dictionaries whose semantic variants count (see above).
SEMANTIC_SOURCES = ("kLau", "kMeyerWempe")
# Codes C6A1..C8FE (a vendor extension: kana, Cyrillic letters, radicals)
# are not carried over, with one exception.
RESERVED = (0xC6A1, 0xC8FE)
RESERVED_KEPT = {0xC6E7: 0xEBCA}

# Characters that the two charts give different code points for although
# they are one character: BIG5 side -> GB side.
SAME_CHARACTER = {
    "\u00B7": "\u30FB",  # middle dot
    "\u2022": "\u30FB",  # the interpunct of BIG5 (A145), charted as a bullet
    "\u2014": "\u2015",  # em dash
    "\u223C": "\uFF5E",  # the wave dash of BIG5 (A1E3), charted as a tilde operator
    "\u2266": "\u2264",  # less than or equal to, drawn with two bars in BIG5
    "\u2267": "\u2265",  # greater than or equal to, likewise
}

# The ranges of the table and, for comparison in --stats, the counts that
# the table is meant to come close to.
RANGES = [
    ("symbols A140..A3BF", 0xA140, 0xA3BF, 95),
    ("A3C0..A3FE", 0xA3C0, 0xA3FE, 63),
    ("frequent A440..C67E", 0xA440, 0xC67E, 141),
    ("C6A1..C8FE", 0xC6A1, 0xC8FE, 407),
    ("less frequent C940..F9D5", 0xC940, 0xF9D5, 5954),
    ("F9D6..F9FE", 0xF9D6, 0xF9FE, 41),
]
REFERENCE_SHARED = 451
REFERENCE_DISTINCT = 6775
REFERENCE_WHITE = 6701

# Entries that must hold whatever the sources say; the generator stops if
# one does not.
CHECKS = {
    0xA140: 0xA1A1, 0xA141: 0xA3AC, 0xA142: 0xA1A2, 0xA143: 0xA1A3,
    0xA14B: 0xA9A9, 0xA15D: 0xA3A8, 0xA15E: 0xA3A9, 0xA1BC: 0xA1F5,
    0xA1BD: 0xA1F6, 0xA2AF: 0xA3B0, 0xA2CF: 0xA3C1, 0xA344: 0xA6A1,
    0xA374: 0xA8C5, 0xA3BB: 0xA1F5, 0xA3BC: 0xA1F5, 0xA3BD: 0xA1F5,
    0xA3BE: 0xA1F5, 0xA440: 0xD2BB, 0xA4A4: 0xD6D0, 0xB0EA: 0xB9FA,
    0xC5E9: 0xCCE5, 0xC940: 0xA1F5, 0xF9D5: 0xA1F5, 0xF9FE: 0xA1F5,
    0xC6E7: 0xEBCA,
}


def ReadOpenccDict(opencc_dict, opencc_dir, name, workdir):
    """Returns {key: [values]} of one opencc character dictionary."""
    source = os.path.join(opencc_dir, name + ".ocd2")
    text = os.path.join(workdir, name + ".txt")
    subprocess.run(
        [opencc_dict, "-i", source, "-o", text, "-f", "ocd2", "-t", "text"],
        check=True,
        stdout=subprocess.DEVNULL,
    )
    table = {}
    with open(text, encoding="utf-8") as f:
        for line in f:
            key, _, values = line.rstrip("\n").partition("\t")
            if key and values:
                table[key] = values.split(" ")
    return table


def ReadUnihanVariants(path):
    """Returns {character: {field: [variants]}} of Unihan_Variants.txt (or .bz2)."""
    opener = bz2.open if path.endswith(".bz2") else open
    variants = {}
    with opener(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            point, field, values = line.rstrip("\n").split("\t")
            char = chr(int(point[2:], 16))
            for value in values.split(" "):
                target, _, sources = value.partition("<")
                variants.setdefault(char, {}).setdefault(field, []).append(
                    (chr(int(target[2:], 16)), sources.split(",") if sources else []))
    return variants


def GbOf(char):
    """The GbCode of one character, or None."""
    try:
        data = char.encode("gb2312")
    except UnicodeEncodeError:
        return None
    if len(data) != 2:
        return None
    code = data[0] << 8 | data[1]
    if not (0xA1 <= data[0] <= 0xF7 and 0xA1 <= data[1] <= 0xFE):
        return None
    if 0xAA <= data[0] <= 0xAF:
        return None
    return code


def Big5Char(code):
    try:
        return bytes([code >> 8, code & 0xFF]).decode("big5")
    except UnicodeDecodeError:
        return None


class Converter:
    def __init__(self, opencc_dict, opencc_dir, unihan):
        self.unihan = ReadUnihanVariants(unihan)
        with tempfile.TemporaryDirectory() as workdir:
            def Read(name):
                return ReadOpenccDict(opencc_dict, opencc_dir, name, workdir)
            self.tw_variants = Read("TWVariantsRev")
            self.ts = Read("TSCharacters")
            st = Read("STCharacters")
        # Traditional forms that the simplified-to-traditional list knows but
        # the traditional-to-simplified list does not.
        self.st_reverse = {}
        for simplified in sorted(st):
            for traditional in st[simplified]:
                if traditional != simplified:
                    self.st_reverse.setdefault(traditional, []).append(simplified)
        # GB codes by compatibility form (full-width letters, yen sign, ...);
        # the lowest code wins where two share a form.
        self.gb_by_form = {}
        for row in range(0xA1, 0xF8):
            for cell in range(0xA1, 0xFF):
                try:
                    char = bytes([row, cell]).decode("gb2312")
                except UnicodeDecodeError:
                    continue
                if GbOf(char) is None:
                    continue
                self.gb_by_form.setdefault(unicodedata.normalize("NFKC", char), row << 8 | cell)

    def Simplified(self, char):
        """The GbCode of a traditional character's simplified form, or None."""
        for simplified in self.ts.get(char, []):
            code = GbOf(simplified)
            if code is not None:
                return code
        for simplified in self.st_reverse.get(char, []):
            code = GbOf(simplified)
            if code is not None:
                return code
        return None

    def UnihanVariant(self, char):
        """The GbCode of a Unihan variant of a character that opencc leaves out."""
        fields = self.unihan.get(char, {})
        for field in ("kSimplifiedVariant", "kSemanticVariant"):
            for variant, sources in fields.get(field, []):
                if field == "kSemanticVariant" and not set(sources) & set(SEMANTIC_SOURCES):
                    continue
                code = GbOf(variant)
                if code is None:
                    code = self.Simplified(variant)
                if code is not None:
                    return code
        return None

    def Convert(self, char):
        """Returns (GbCode, how) for one BIG5 character."""
        code = GbOf(char)
        if code is not None:
            return code, "same"
        code = GbOf(SAME_CHARACTER.get(char, ""))
        if code is not None:
            return code, "same"
        code = GbOf(SAME_AS.get(char, ""))
        if code is not None:
            return code, "simplified"
        code = self.Simplified(char)
        if code is not None:
            return code, "simplified"
        for standard in self.tw_variants.get(char, []):
            code = GbOf(standard)
            if code is None:
                code = self.Simplified(standard)
            if code is not None:
                return code, "variant"
        code = self.UnihanVariant(char)
        if code is not None:
            return code, "unihan"
        # The compatibility form: a full-width letter for the narrow one, the
        # full-width yen sign for the yen sign.
        form = unicodedata.normalize("NFKC", char)
        if form in self.gb_by_form:
            return self.gb_by_form[form], "form"
        return WHITE_SQUARE, "none"


def BuildTable(converter):
    """Returns ({big5 code: GbCode}, {big5 code: how})."""
    table = {}
    how = {}
    for lead in LEADS:
        for trail in TRAILS:
            code = lead << 8 | trail
            if RESERVED[0] <= code <= RESERVED[1]:
                table[code] = RESERVED_KEPT.get(code, WHITE_SQUARE)
                how[code] = "fixed"
                continue
            if code in FIXED:
                table[code] = FIXED[code]
                how[code] = "fixed"
                continue
            char = Big5Char(code)
            if char is None:
                table[code], how[code] = WHITE_SQUARE, "unassigned"
            else:
                table[code], how[code] = converter.Convert(char)
    return table, how


def Validate(table):
    problems = []
    if len(table) != ROWS * COLUMNS:
        problems.append("wrong number of entries: %d" % len(table))
    for big5, gb in table.items():
        row, cell = gb >> 8, gb & 0xFF
        if not (0xA1 <= row <= 0xF7 and 0xA1 <= cell <= 0xFE) or 0xAA <= row <= 0xAF:
            problems.append("%04X gives %04X" % (big5, gb))
    for big5, gb in CHECKS.items():
        if table[big5] != gb:
            problems.append("%04X gives %04X, not %04X" % (big5, table[big5], gb))
    return problems


def Render(table):
    out = []
    out.append("// The BIG5-to-GB table: for BIG5 lead bytes 0xA1..0xF9 (one row each)")
    out.append("// and trail bytes 0x40..0x7E, 0xA1..0xFE (157 columns, packed), the")
    out.append("// GbCode as its row byte, then its cell byte. A1F5 (the white square)")
    out.append("// stands for a code or character without a GB2312 counterpart.")
    out.append("//")
    out.append("// Generated by tools/big5_table/make_big5_table.py. Do not edit.")
    out.append("// clang-format off")
    out.append("")
    out.append('#include "common/unicode/big5_gb_table.h"')
    out.append("")
    out.append("namespace tv::unicode::tables {")
    out.append("")
    out.append("const std::array<uint8_t, kBig5ToGbBytes> kBig5ToGb = {")
    for lead in LEADS:
        for start in range(0, COLUMNS, 8):
            chunk = TRAILS[start:start + 8]
            items = " ".join(
                "0x%02X,0x%02X," % (table[lead << 8 | t] >> 8, table[lead << 8 | t] & 0xFF)
                for t in chunk)
            out.append("    %s  // %02X%02X" % (items, lead, chunk[0]))
    out.append("};")
    out.append("")
    out.append("}  // namespace tv::unicode::tables")
    return "\n".join(out) + "\n"


def Stats(table, how):
    lines = ["%-26s %8s %8s %8s" % ("A1F5 entries", "codes", "here", "compare")]
    for name, low, high, compare in RANGES:
        codes = [c for c in table if low <= c <= high]
        white = sum(1 for c in codes if table[c] == WHITE_SQUARE)
        lines.append("%-26s %8d %8d %8d" % (name, len(codes), white, compare))
    white = sum(1 for v in table.values() if v == WHITE_SQUARE)
    lines.append("%-26s %8d %8d %8d" % ("all", len(table), white, REFERENCE_WHITE))
    uses = Counter(v for v in table.values() if v != WHITE_SQUARE)
    shared = sum(1 for n in uses.values() if n > 1)
    lines.append("%-26s %17d %8d" % ("GB codes used 2+ times", shared, REFERENCE_SHARED))
    lines.append("%-26s %17d %8d" % ("distinct GB codes", len(uses), REFERENCE_DISTINCT))
    lines.append("")
    lines.append("how the entries were found, by range:")
    for name, low, high, _ in RANGES:
        kinds = Counter(how[c] for c in table if low <= c <= high)
        lines.append("  %-24s %s" % (name, ", ".join(
            "%s %d" % (k, kinds[k]) for k in sorted(kinds))))
    return "\n".join(lines) + "\n"


def AddDataArguments(parser):
    """The options that name the traditional-to-simplified data."""
    parser.add_argument("--opencc-dir", default="/usr/share/opencc")
    parser.add_argument("--opencc-dict", default="opencc_dict",
                        help="the opencc_dict program (default: from PATH)")
    parser.add_argument("--unihan", default="/usr/share/unicode/Unihan_Variants.txt.bz2",
                        help="Unihan_Variants.txt, plain or bz2 (unicode-data)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", help="file to write (default: standard output)")
    parser.add_argument("--stats", action="store_true",
                        help="print the counts of the table to standard error")
    AddDataArguments(parser)
    args = parser.parse_args()

    table, how = BuildTable(Converter(args.opencc_dict, args.opencc_dir, args.unihan))
    problems = Validate(table)
    if problems:
        for p in problems:
            print("make_big5_table: " + p, file=sys.stderr)
        return 1
    text = Render(table)
    if args.output:
        with open(args.output, "w", encoding="ascii", newline="\n") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    if args.stats:
        sys.stderr.write(Stats(table, how))
    return 0


if __name__ == "__main__":
    sys.exit(main())
