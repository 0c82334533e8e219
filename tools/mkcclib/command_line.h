// The command line of mkcclib.
#pragma once

#include <string>
#include <vector>

#include "common/expected.h"
#include "tools/mkcclib/font_file_builder.h"
#include "tools/mkcclib/record_dump.h"

namespace mkcclib {

inline constexpr const char kUsage[] =
    "Usage: mkcclib [options] FONT OUT\n"
    "       mkcclib --dump [-s SIZE] [--skip-rows] [--header N] FILE CODE...\n"
    "\n"
    "Builds a Chinese bitmap font file OUT in GB2312 order from FONT, any font\n"
    "that FreeType reads (TrueType, OpenType, collections, BDF, PCF). OUT holds\n"
    "an optional header and then one record of SIZE x SIZE dots for each of the\n"
    "94 cells of GB rows 1..87 (8178 records), or of rows 1..9 and 16..87 (7614\n"
    "records). Positions that GB2312 leaves empty and characters that FONT lacks\n"
    "are blank. Where FONT has bitmaps of SIZE dots they are used; otherwise its\n"
    "outlines are rendered in black and white, scaled so that ideographs fill\n"
    "their square.\n"
    "\n"
    "Options:\n"
    "  -s, --size SIZE   dots per side: 16, 24 (the default) or 48\n"
    "      --skip-rows   leave out GB rows 10..15\n"
    "      --header N    write N zero bytes before the first record (default 0)\n"
    "      --face N      face N of a font collection (default 0)\n"
    "      --no-bitmaps  render the outlines even where FONT has bitmaps\n"
    "      --no-hinting  render the outlines without the font's hinting\n"
    "  -q, --quiet       no progress display and no summary\n"
    "  -h, --help        this text\n"
    "\n"
    "--dump prints the records of the characters CODE of the font file FILE as\n"
    "'#' (black) and '.' (white). CODE is a GB2312 code in hexadecimal (D6D0)\n"
    "or the character itself in UTF-8. The size and the rows left out are taken\n"
    "from the size of FILE when it has one of the sizes that mkcclib writes.\n"
    "\n"
    "Exit status: 0 when the file was written (or dumped), 1 on an error, 2 on\n"
    "a wrong command line. A failed run leaves no output file.\n";

struct CommandLine {
  enum class Mode { kBuild, kDump, kHelp };
  Mode mode = Mode::kBuild;
  BuildOptions build;
  DumpOptions dump;
  std::vector<GbPosition> dump_codes;
  bool quiet = false;
};

// Parses the arguments after the program name.
tv::Expected<CommandLine> ParseCommandLine(const std::vector<std::string>& args);

}  // namespace mkcclib
