#include "tools/mkcclib/command_line.h"

#include <gtest/gtest.h>

#include "tools/mkcclib/test_font.h"

namespace mkcclib {
namespace {

TEST(ParseCommandLine, BuildOptions) {
  struct Case {
    std::vector<std::string> args;
    int size;
    bool skip;
    int64_t header;
    int face;
  };
  const Case cases[] = {
      {{"f.ttf", "CCLIB.24"}, 24, false, 0, 0},
      {{"-s", "48", "f.ttf", "CCLIB.48"}, 48, false, 0, 0},
      {{"-s16", "--skip-rows", "f.ttf", "o"}, 16, true, 0, 0},
      {{"--size=48", "--header", "128", "--face=2", "f.ttc", "o"}, 48, false, 128, 2},
      {{"f.ttf", "o", "--header=7", "--face", "1"}, 24, false, 7, 1},
      {{"--", "-odd name", "o"}, 24, false, 0, 0},
  };
  for (const Case& c : cases) {
    tv::Expected<CommandLine> got = ParseCommandLine(c.args);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->mode, CommandLine::Mode::kBuild);
    EXPECT_EQ(got->build.render.size, c.size);
    EXPECT_EQ(got->build.skip_rows, c.skip);
    EXPECT_EQ(got->build.header, c.header);
    EXPECT_EQ(got->build.render.face_index, c.face);
    EXPECT_EQ(got->build.output_path, c.args.back() == "1" ? "o" : c.args.back());
  }
  tv::Expected<CommandLine> odd = ParseCommandLine({"--", "-odd name", "o"});
  EXPECT_EQ(odd->build.font_path, "-odd name");
}

TEST(ParseCommandLine, Errors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"-s", "20", "f", "o"}, "size 20 is not 16, 24 or 48"},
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
  };
  for (const Case& c : cases) {
    tv::Expected<CommandLine> got = ParseCommandLine(c.args);
    ASSERT_FALSE(got.ok()) << c.message;
    EXPECT_NE(got.error().find(c.message), std::string::npos) << got.error();
  }
  EXPECT_EQ(ParseCommandLine({"f", "--help"})->mode, CommandLine::Mode::kHelp);
}

TEST(DumpGlyph, ShowsTheRecordAndTakesTheShapeFromTheFileSize) {
  testing::TempDir dir;
  dir.Write("font.bdf", testing::TestBdf(16));
  BuildOptions build;
  build.font_path = dir.File("font.bdf");
  build.output_path = dir.File("CCLIB.16");
  build.render.size = 16;
  build.skip_rows = true;
  ASSERT_TRUE(BuildFontFile(build, nullptr).ok());

  tv::Expected<CommandLine> command = ParseCommandLine({"--dump", dir.File("CCLIB.16"), "。", "B9FA"});
  ASSERT_TRUE(command.ok()) << command.error();
  ASSERT_EQ(command->dump_codes.size(), 2u);
  tv::Expected<std::string> stop = DumpGlyph(command->dump, command->dump_codes[0]);
  ASSERT_TRUE(stop.ok()) << stop.error();
  const std::string row = "................\n";
  const std::string ring = "..####..........\n";
  const std::string sides = "..#..#..........\n";
  EXPECT_EQ(*stop, "A1A3 。 row 1 cell 3, record 2 at byte 64, 16 x 16\n" + row + row + row + row +
                       row + row + row + row + ring + sides + sides + ring + row.substr(0, 16) +
                       "  <- baseline\n" + row + row + row);
  // 国, after the left-out rows: record 24 x 94 - 6 x 94 + 89.
  tv::Expected<std::string> guo = DumpGlyph(command->dump, command->dump_codes[1]);
  ASSERT_TRUE(guo.ok()) << guo.error();
  EXPECT_EQ(guo->substr(0, guo->find('\n')),
            "B9FA 国 row 25 cell 90, record 1781 at byte 56992, 16 x 16");
  EXPECT_EQ(guo->substr(guo->find('\n') + 1, 17), "################\n");

  // A row that the file leaves out.
  tv::Expected<std::string> gap = DumpGlyph(command->dump, GbPosition{0xAA, 0xA1});
  ASSERT_FALSE(gap.ok());
  EXPECT_NE(gap.error().find("rows 10..15 are left out"), std::string::npos);
}

}  // namespace
}  // namespace mkcclib
