// The command line of mkcclib.
#pragma once

#include <string>
#include <vector>

#include "common/expected.h"
#include "tools/mkcclib/font_file_builder.h"
#include "tools/mkcclib/record_dump.h"
#include "tools/mkcclib/unicode_font_builder.h"

namespace tv::mkcclib {

// One string joined from adjacent literals, so each line needs its own \n. Nothing ties the text
// to the parser: the sizes, the default of 24 and the combinations refused with --unicode are
// written out again in ParseCommandLine's helpers, and a change to one must be made in both. The
// record counts come from 94 cells a row: 87 x 94 = 8178, and without the six rows 10..15, 81 x 94
// = 7614.
inline constexpr const char kUsage[] =
    "Usage: mkcclib [options] FONT OUT\n"
    "       mkcclib --unicode [-s SIZE] [options] FONT OUT\n"
    "       mkcclib --dump [-s SIZE] [--skip-rows] [--header N] FILE CODE...\n"
    "\n"
    "Builds a Chinese bitmap font file OUT in GB2312 order from FONT, any font\n"
    "that FreeType reads (TrueType, OpenType, collections, BDF, PCF). OUT holds\n"
    "an optional header and then one record of SIZE x SIZE dots for each of the\n"
    "94 cells of GB rows 1..87 (8178 records), or of rows 1..9 and 16..87 (7614\n"
    "records). Positions that GB2312 leaves empty and characters that FONT lacks\n"
    "are blank. Where FONT has bitmaps of SIZE dots they are used; otherwise its\n"
    "outlines are rendered, scaled so that ideographs fill their square, so that\n"
    "no stroke is lost. A font without GB2312 ideographs builds no file.\n"
    "\n"
    "With --unicode OUT is a Unicode font file instead: a record for every\n"
    "character FONT has of the CJK ideographs (with extensions A and B and the\n"
    "compatibility ideographs), CJK symbols and punctuation, full-width forms,\n"
    "kana, hangul, bopomofo, Greek, Cyrillic, box drawing, and of GB2312 and\n"
    "BIG5, keyed by code point. Characters whose glyph is empty in FONT are left\n"
    "out (but for spaces). At 96 dots (for 600-dpi printers) the records are\n"
    "stored compressed.\n"
    "\n"
    "Options:\n"
    "  -s, --size SIZE   dots per side: 16, 24 (the default) or 48; with --unicode\n"
    "                    24, 48 or 96\n"
    "  -u, --unicode     a Unicode font file\n"
    "      --skip-rows   leave out GB rows 10..15\n"
    "      --header N    write N zero bytes before the first record (default 0)\n"
    "      --face N      face N of a font collection (default: the face named for\n"
    "                    simplified Chinese, else 0; a wrong N lists the faces)\n"
    "      --no-bitmaps  render the outlines even where FONT has bitmaps\n"
    "      --hinting     render the outlines in black and white with the font's\n"
    "                    hinting (thin strokes may be lost)\n"
    "  -q, --quiet       no progress display and no summary\n"
    "  -h, --help        this text\n"
    "\n"
    "--dump prints the records of the characters CODE of the font file FILE as\n"
    "'#' (black) and '.' (white). CODE is a GB2312 code in hexadecimal (D6D0),\n"
    "U+ and a code point (U+4E2D), or the character itself in UTF-8. A Unicode\n"
    "font file is told by its header. For a file in GB2312 order the size and\n"
    "the rows left out are taken from its size when it has one of the sizes\n"
    "that mkcclib writes; for any other size give -s (and --header).\n"
    "\n"
    "Exit status: 0 when the file was written (or dumped), 1 on an error, 2 on\n"
    "a wrong command line. A failed or interrupted run leaves no output file.\n";

// The result of a successful parse. `mode` says which of the other members are complete; after
// kHelp they hold just what the arguments before the help option had set.
struct CommandLine {
  enum class Mode { kBuild, kDump, kHelp };
  // No option selects kBuild; it is what remains when neither --dump nor a help option appears.
  Mode mode = Mode::kBuild;
  // The paths, size, face, header and left-out rows are filled in for kBuild alone, once the
  // operands are known.
  BuildOptions build;
  // Filled in for kDump. Its size stays 0 without -s, and the shape is then to be told from the
  // file.
  DumpOptions dump;
  // Holds at least one code after a successful kDump parse, in the order of the operands, repeats
  // included.
  std::vector<DumpCode> dump_codes;
  bool quiet = false;
};

// Parses the arguments after the program name.
tv::Expected<CommandLine> ParseCommandLine(const std::vector<std::string>& args);

}  // namespace tv::mkcclib
