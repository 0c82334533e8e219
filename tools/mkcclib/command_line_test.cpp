/*
 * Checks the parser through tables of argument lists, then feeds parsed --dump commands to
 * DumpGlyph on files made in a temporary directory. The dump tests build a small font file or
 * write raw bytes, parse a command line naming that file, and compare the printed header line and
 * dots. Together they cover a file whose shape follows from its size, one that needs -s, and a
 * Unicode font file. No dump command reaches DumpGlyph before its parse, because the parse
 * supplies both the options and the codes.
 */
#include "tools/mkcclib/command_line.h"

#include <gtest/gtest.h>

#include "tools/mkcclib/test_font.h"
#include "tools/mkcclib/unicode_font_builder.h"

namespace tv::mkcclib {
namespace {

// Runs the accepted spellings of options ("-s 48", "-s16", "--size=48"), with operands before,
// after and between them, and compares the fields the parser fills in.
TEST(ParseCommandLine, BuildOptions) {
  struct Case {
    std::vector<std::string> args;
    int size;
    bool skip;
    int64_t header;
    // Optional, so that a row can tell "--face 0" from no --face at all.
    std::optional<int> face;
    bool unicode = false;
  };
  const Case cases[] = {
      {{"f.ttf", "CCLIB.24"}, 24, false, 0, {}},
      {{"-s", "48", "f.ttf", "CCLIB.48"}, 48, false, 0, {}},
      {{"-s16", "--skip-rows", "f.ttf", "o"}, 16, true, 0, {}},
      {{"--size=48", "--header", "128", "--face=2", "f.ttc", "o"}, 48, false, 128, 2},
      {{"f.ttf", "o", "--header=7", "--face", "0"}, 24, false, 7, 0},
      {{"--", "-odd name", "o"}, 24, false, 0, {}},
      {{"-u", "f.ttc", "o"}, 24, false, 0, {}, true},
      {{"--unicode", "-s48", "--face=1", "f.ttc", "o"}, 48, false, 0, 1, true},
      {{"-u", "-s96", "f.ttc", "o"}, 96, false, 0, {}, true},
  };
  for (const Case& c : cases) {
    Expected<CommandLine> got = ParseCommandLine(c.args);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->mode, CommandLine::Mode::kBuild);
    EXPECT_EQ(got->build.render.size, c.size);
    EXPECT_EQ(got->build.skip_rows, c.skip);
    EXPECT_EQ(got->build.header, c.header);
    EXPECT_EQ(got->build.render.face_index, c.face);
    EXPECT_EQ(got->build.unicode, c.unicode);
    // No row passes --hinting, so this checks the default.
    EXPECT_FALSE(got->build.render.hinting);
    // In the row that ends in "--face", "0" the last argument is an option's value, so the output
    // path there is "o"; in the other rows it is the last argument.
    EXPECT_EQ(got->build.output_path, c.args.back() == "0" ? "o" : c.args.back());
  }
  Expected<CommandLine> odd = ParseCommandLine({"--", "-odd name", "o"});
  EXPECT_EQ(odd->build.font_path, "-odd name");
}

// Each row must fail with an error that contains `message`; a fragment is enough, so the rest of
// the wording may change.
TEST(ParseCommandLine, Errors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Several rows sit on a limit: 2147483648 is 2^31, one more than a 32-bit int holds; U+110000 is
  // one past the last code point; U+D800 is a surrogate. 4E2D is four hexadecimal digits but no
  // GB2312 code, whose bytes start at A1. "--header=0" asks for the default value and is still
  // refused with -u.
  const Case cases[] = {
      {{"-s", "20", "f", "o"}, "size 20 is not 16, 24, 48 or 96"},
      {{"-s24x", "f", "o"}, "size 24x is not"},
      {{"-s"}, "-s needs a value"},
      {{"--header", "-1", "f", "o"}, "header size -1"},
      {{"--header=2147483648", "f", "o"}, "header size 2147483648"},
      {{"--face", "x", "f", "o"}, "face index x"},
      {{"--bold", "f", "o"}, "unknown option --bold"},
      {{"f"}, "expected a font and an output file"},
      {{"f", "o", "p"}, "expected a font and an output file"},
      {{"--dump", "FILE"}, "needs a font file and at least one code"},
      {{"--dump", "FILE", "XYZ"}, "code XYZ is neither"},
      {{"--dump", "FILE", "4E2D"}, "code 4E2D is neither"},
      {{"--dump", "FILE", "U+110000"}, "code U+110000 is neither"},
      {{"--dump", "FILE", "U+D800"}, "code U+D800 is neither"},
      {{"-u", "-s16", "f", "o"}, "glyphs of 24, 48 or 96 dots, not 16"},
      {{"-s96", "f", "o"}, "glyphs of 96 dots are for a Unicode font file"},
      {{"-u", "--skip-rows", "f", "o"}, "--skip-rows is for a file in GB2312 order"},
      {{"-u", "--header=0", "f", "o"}, "--header is for a file in GB2312 order"},
  };
  for (const Case& c : cases) {
    Expected<CommandLine> got = ParseCommandLine(c.args);
    ASSERT_FALSE(got.ok()) << c.message;
    EXPECT_NE(got.error().find(c.message), std::string::npos) << got.error();
  }
  // The single operand "f" is an error in the table above; with --help it isn't, because the
  // operands are never counted.
  EXPECT_EQ(ParseCommandLine({"f", "--help"})->mode, CommandLine::Mode::kHelp);
}

// A 16-dot record takes 16 x 16 / 8 = 32 bytes, which gives the offsets expected here: record 2 at
// byte 64, record 1781 at byte 56992.
TEST(DumpGlyph, ShowsTheRecordAndTakesTheShapeFromTheFileSize) {
  testing::TempDir dir;
  dir.Write("font.bdf", testing::TestBdf(16));
  BuildOptions build;
  build.font_path = dir.File("font.bdf");
  build.output_path = dir.File("CCLIB.16");
  build.render.size = 16;
  build.skip_rows = true;
  ASSERT_TRUE(BuildFontFile(build, nullptr).ok());

  // Neither -s nor --skip-rows is given, so both must be found from the file's length, 7614
  // records of 32 bytes.
  Expected<CommandLine> command = ParseCommandLine({"--dump", dir.File("CCLIB.16"), "。", "B9FA"});
  ASSERT_TRUE(command.ok()) << command.error();
  ASSERT_EQ(command->dump_codes.size(), 2u);
  Expected<std::string> stop = DumpGlyph(command->dump, command->dump_codes[0]);
  ASSERT_TRUE(stop.ok()) << stop.error();
  const std::string row = "................\n";
  const std::string ring = "..####..........\n";
  const std::string sides = "..#..#..........\n";
  // Eight blank rows, four of the ring and four more blank ones make 16. The substr drops the
  // newline of the thirteenth row so that the baseline mark follows on the same line.
  EXPECT_EQ(*stop, "A1A3 。 row 1 cell 3, record 2 at byte 64, 16 x 16\n" + row + row + row + row +
                       row + row + row + row + ring + sides + sides + ring + row.substr(0, 16) +
                       "  <- baseline\n" + row + row + row);
  // 国, after the left-out rows: record 24 x 94 - 6 x 94 + 89.
  Expected<std::string> guo = DumpGlyph(command->dump, command->dump_codes[1]);
  ASSERT_TRUE(guo.ok()) << guo.error();
  EXPECT_EQ(guo->substr(0, guo->find('\n')),
            "B9FA 国 row 25 cell 90, record 1781 at byte 56992, 16 x 16");
  // 17 characters are one row of 16 dots and its newline.
  EXPECT_EQ(guo->substr(guo->find('\n') + 1, 17), "################\n");

  // A row that the file leaves out.
  Expected<CommandLine> in_gap = ParseCommandLine({"--dump", dir.File("CCLIB.16"), "AAA1"});
  ASSERT_TRUE(in_gap.ok()) << in_gap.error();
  Expected<std::string> gap = DumpGlyph(in_gap->dump, in_gap->dump_codes[0]);
  ASSERT_FALSE(gap.ok());
  EXPECT_NE(gap.error().find("rows 10..15 are left out"), std::string::npos);
}

TEST(DumpGlyph, AFileOfNoKnownSizeNeedsTheSizeGiven) {
  testing::TempDir dir;
  std::string bytes(1000, '\0');
  bytes[0] = '\x80';  // the top left dot of the first record
  dir.Write("ODD", bytes);
  // Parsing succeeds because the size is left at 0 there; the refusal comes from DumpGlyph.
  Expected<CommandLine> guess = ParseCommandLine({"--dump", dir.File("ODD"), "A1A1"});
  ASSERT_TRUE(guess.ok()) << guess.error();
  Expected<std::string> refused = DumpGlyph(guess->dump, guess->dump_codes[0]);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("cannot tell the glyph size of " + dir.File("ODD") +
                                 ": its 1000 bytes after the header are none of the sizes"),
            std::string::npos)
      << refused.error();

  // The same file with -s 24: a record is then 72 bytes, so the 1000 bytes hold the first one, and
  // the 80 in its first byte shows as the leftmost dot.
  Expected<CommandLine> given = ParseCommandLine({"--dump", "-s", "24", dir.File("ODD"), "A1A1"});
  Expected<std::string> shown = DumpGlyph(given->dump, given->dump_codes[0]);
  ASSERT_TRUE(shown.ok()) << shown.error();
  EXPECT_EQ(shown->substr(shown->find('\n') + 1, 25), "#.......................\n");
}

TEST(DumpGlyph, AUnicodeFontFileIsToldByItsHeader) {
  testing::TempDir dir;
  dir.Write("font.bdf", testing::TestBdf(24));
  BuildOptions build;
  build.font_path = dir.File("font.bdf");
  build.output_path = dir.File("CCLIB.U24");
  build.unicode = true;
  Expected<UnicodeBuildReport> built = BuildUnicodeFontFile(build, nullptr);
  ASSERT_TRUE(built.ok()) << built.error();

  // Mixes the three ways to write a code: the character itself, U+ and a code point, and GB2312
  // digits, where B0A1 must come out as U+554A. The last two characters aren't in the font and
  // must give an error each without stopping the others.
  Expected<CommandLine> command =
      ParseCommandLine({"--dump", dir.File("CCLIB.U24"), "国", "U+3002", "B0A1", "A", "U+4E00"});
  ASSERT_TRUE(command.ok()) << command.error();
  std::vector<std::string> shown;
  for (const DumpCode& code : command->dump_codes) {
    Expected<std::string> text = DumpGlyph(command->dump, code);
    // Keeps the header line, its newline and the first row: 1 + 24 dots + 1 newline = 26
    // characters from the first newline on. The offsets follow from 16 + 6 x 4 = 40 bytes before
    // the records and 72 bytes a record, so record 4 is at 40 + 288 = 328.
    shown.push_back(text ? text->substr(0, text->find('\n') + 26) : text.error());
  }
  // Records in code point order after a header of 16 bytes and a table of
  // 6 x 4: 00B7 3002 30FB 554A 56FD FF0C (U+30FB, the other code point of
  // GB2312's middle dot, drawn with the font's U+00B7).
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "U+56FD 国, record 4 at byte 328, 24 x 24\n########################\n",
                       "U+3002 。, record 1 at byte 112, 24 x 24\n........................\n",
                       "U+554A 啊, record 3 at byte 256, 24 x 24\n#....#....#....#....#...\n",
                       "U+0041 A is not in " + dir.File("CCLIB.U24"),
                       "U+4E00 一 is not in " + dir.File("CCLIB.U24"),
                   }));
}

}  // namespace
}  // namespace tv::mkcclib
