/*
 * Builds font files from small fonts written to a temporary directory, and from a few installed
 * ones, then checks the bytes of the result together with the report or the error text. A test
 * fills the options through Options, runs the build, reads the output back and uses Record to find
 * one character's dots, which InkOf and DotAt measure. Expected places are mostly given in terms
 * of the glyph size, so that one set of figures serves several sizes. Tests that need an installed
 * font skip themselves when it cannot be read.
 */
#include "tools/mkcclib/font_file_builder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "common/font_format/gb_font_layout.h"
#include "tools/mkcclib/test_font.h"
#include "tools/mkcclib/unicode_font_builder.h"

namespace tv::mkcclib {
namespace {

using testing::DotAt;
using testing::InkOf;
using testing::ReadFile;
using testing::TempDir;
using testing::TestBdf;

// The tests that use these installed fonts check for read access first and skip without it.
constexpr char kArphicSong[] = "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf";
constexpr char kWenQuanYi16[] = "/usr/share/fonts/X11/misc/wenquanyi_12pt.pcf";

// Finds a character's record by the layout rules instead of searching for it, so a record written
// in the wrong place shows up as wrong dots.
const uint8_t* Record(const std::string& file, int64_t header, int size, bool skip, int row,
                      int cell) {
  // The index is dereferenced unchecked: callers must pass a row that the file holds, so not
  // 10..15 when `skip` is set. For row 16, cell 1 there are 15 * 94 = 1410 records before it, or 9
  // * 94 = 846 with those rows left out.
  const int64_t at =
      header + int64_t{*font_format::RecordIndex(row, cell, skip)} * font_format::RecordBytes(size);
  // Points into the string's own storage, so `file` has to outlive the result and stay unchanged.
  return reinterpret_cast<const uint8_t*>(file.data() + at);
}

// Sets only the paths and the size; header, row choice, face and kind of file keep their defaults
// until a test changes them.
BuildOptions Options(const std::string& font, const std::string& out, int size) {
  BuildOptions o;
  o.font_path = font;
  o.output_path = out;
  o.render.size = size;
  return o;
}

TEST(BuildFontFile, SizeRowsAndHeaderGiveTheFileAndEachCharacterItsRecord) {
  struct Case {
    int size;
    bool skip;
    int64_t header;
    int64_t bytes;
  };
  // All rows make 87 * 94 = 8178 records, and 81 * 94 = 7614 without rows 10..15. A record is 32,
  // 72 or 288 bytes at 16, 24 or 48 dots, so 24 dots with all rows is 8178 * 72 = 588816.
  const Case cases[] = {
      {24, false, 0, 588816},         {24, true, 0, 548208},     {48, false, 0, 2355264},
      {48, true, 0, 2192832},         {16, false, 0, 32 * 8178}, {16, true, 0, 32 * 7614},
      {24, false, 512, 512 + 588816},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << (c.skip ? " skip" : "") << " " << c.header);
    TempDir dir;
    dir.Write("font.bdf", TestBdf(c.size));
    BuildOptions options = Options(dir.File("font.bdf"), dir.File("OUT"), c.size);
    options.skip_rows = c.skip;
    options.header = c.header;
    Expected<BuildReport> report = BuildFontFile(options, nullptr);
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->bytes, c.bytes);
    EXPECT_EQ(report->assigned, font_format::kAssignedCharacters);  // rows 10..15 hold none
    EXPECT_EQ(report->drawn, testing::kTestBdfGb2312Glyphs);
    // Each assigned character is counted either as drawn or as missing, so the two add up to the
    // assigned ones.
    EXPECT_EQ(report->missing.size(),
              size_t{font_format::kAssignedCharacters - testing::kTestBdfGb2312Glyphs});
    // Only the output and the font remain, which shows that the temporary file was renamed and not
    // copied.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"OUT", "font.bdf"}));

    const std::string file = ReadFile(dir.File("OUT"));
    // An assertion, because Record reads at computed offsets and would run past the end of a
    // shorter file.
    ASSERT_EQ(static_cast<int64_t>(file.size()), c.bytes);
    EXPECT_EQ(file.substr(0, c.header), std::string(c.header, '\0'));
    // 啊 (B0A1, row 16) lies after the rows that may be left out.
    const uint8_t* ah = Record(file, c.header, c.size, c.skip, 16, 1);
    for (int y = 0; y < c.size; ++y) {
      for (int x = 0; x < c.size; ++x) {
        // Stops at the first wrong dot; a misplaced record could otherwise report up to 48 * 48 =
        // 2304 failures.
        ASSERT_EQ(DotAt(ah, c.size, x, y), testing::TestDot(x, y)) << x << "," << y;
      }
    }
    // 国 (B9FA): the frame; 中 (D6D0): not in the font, blank; row 2 cell 1
    // is unassigned, blank.
    testing::InkBox frame = InkOf(Record(file, c.header, c.size, c.skip, 25, 90), c.size);
    EXPECT_FALSE(frame.empty);
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.top, 0);
    // The edges of an ink box are inclusive, so a full-width glyph ends at size - 1.
    EXPECT_EQ(frame.right, c.size - 1);
    EXPECT_EQ(frame.bottom, c.size - 1);
    EXPECT_TRUE(InkOf(Record(file, c.header, c.size, c.skip, 54, 48), c.size).empty);
    EXPECT_TRUE(InkOf(Record(file, c.header, c.size, c.skip, 2, 1), c.size).empty);
  }
}

// Checks where the ink lands when the glyph is smaller than the square or reaches outside it. The
// font is made once with Unicode and once with GB2312.1980 encoding, and both have to give the
// same places.
TEST(BuildFontFile, GlyphsKeepTheFontsPlaceAndStayWhole) {
  for (int n : {16, 24, 48}) {
    for (bool gb_encoding : {false, true}) {
      SCOPED_TRACE(::testing::Message() << n << (gb_encoding ? " GB2312.1980" : " Unicode"));
      TempDir dir;
      dir.Write("font.bdf", TestBdf(n, gb_encoding));
      Expected<BuildReport> report =
          BuildFontFile(Options(dir.File("font.bdf"), dir.File("OUT"), n), nullptr);
      ASSERT_TRUE(report.ok()) << report.error();
      const std::string file = ReadFile(dir.File("OUT"));
      struct Expect {
        int row, cell;
        testing::InkBox box;
      };
      // Each box gives left, top, right and bottom after the empty flag. At 24 dots the full stop
      // covers columns 2..5 and rows 14..17, the middle dot columns 11..12 and rows 10..11, and
      // the comma columns 1..3 and rows 19..23.
      const Expect expects[] = {
          // 。 sits on the baseline, whose dot row is three quarters down.
          {1, 3, {false, 2, n * 3 / 4 - 4, 5, n * 3 / 4 - 1}},
          // The narrow middle dot is centred on the square.
          {1, 4, {false, n / 2 - 1, n / 2 - 2, n / 2, n / 2 - 1}},
          // ， reached below the square: moved up into it.
          {3, 12, {false, 1, n - 5, 3, n - 1}},
      };
      for (const Expect& e : expects) {
        testing::InkBox got = InkOf(Record(file, 0, n, false, e.row, e.cell), n);
        EXPECT_FALSE(got.empty) << e.row << "/" << e.cell;
        EXPECT_EQ(got.left, e.box.left) << e.row << "/" << e.cell;
        EXPECT_EQ(got.top, e.box.top) << e.row << "/" << e.cell;
        EXPECT_EQ(got.right, e.box.right) << e.row << "/" << e.cell;
        EXPECT_EQ(got.bottom, e.box.bottom) << e.row << "/" << e.cell;
      }
      // The comma is the one glyph that had to be moved, and moving it whole means that nothing is
      // cut.
      EXPECT_EQ(report->moved, 1);
      EXPECT_EQ(report->cut, 0);
      EXPECT_EQ(report->drawn, testing::kTestBdfGb2312Glyphs);
      testing::InkBox ah = InkOf(Record(file, 0, n, false, 16, 1), n);
      // Inclusive edges again: columns 0 to n - 1 make a width of n.
      EXPECT_EQ(ah.right - ah.left + 1, n);
    }
  }
}

// Leaving out six of the 87 rows makes 81 calls, and the total given has to be that number from
// the first call on.
TEST(BuildFontFile, ProgressCountsTheRowsWritten) {
  TempDir dir;
  dir.Write("font.bdf", TestBdf(16));
  BuildOptions options = Options(dir.File("font.bdf"), dir.File("OUT"), 16);
  options.skip_rows = true;
  std::vector<int> seen;
  ASSERT_TRUE(BuildFontFile(options, [&](int done, int total) {
                EXPECT_EQ(total, 81);
                seen.push_back(done);
              }).ok());
  // Has to hold before the next lines, since front and back of an empty vector are undefined.
  ASSERT_EQ(seen.size(), 81u);
  EXPECT_EQ(seen.front(), 1);
  EXPECT_EQ(seen.back(), 81);
}

// Either kind of build; the error's message, or "" when it succeeded.
std::string BuildError(const BuildOptions& options) {
  // BuildFontFile does not look at `unicode`, so the choice between the two builders is made here.
  // Their reports have different types, hence a branch for each.
  if (options.unicode) {
    Expected<UnicodeBuildReport> report = BuildUnicodeFontFile(options, nullptr);
    return report ? "" : report.error();
  }
  Expected<BuildReport> report = BuildFontFile(options, nullptr);
  return report ? "" : report.error();
}

// Runs each failing case in a directory of its own and requires both a telling message and an
// unchanged directory listing.
TEST(BuildFontFile, ErrorsSayWhatAndLeaveNoFile) {
  // `message` need only be part of the error. DIR in it stands for the test directory, whose path
  // is not known until the case runs.
  struct Case {
    const char* what;
    std::string font;  // in the test directory
    std::string out;
    int size;
    std::optional<int> face;
    int64_t header;
    bool unicode;
    std::string message;
  };
  // The bad size and header are refused before the font is opened, and a bad font before the
  // output is created, so each case spoils one thing and leaves the rest usable. The figure 682 is
  // the 7445 characters of GB2312 less its 6763 ideographs.
  const Case cases[] = {
      {"missing font", "none.ttf", "OUT", 24, {}, 0, false, "cannot open font"},
      {"not a font", "text.txt", "OUT", 24, {}, 0, false, "not a font that FreeType reads"},
      {"face out of range", "font.bdf", "OUT", 24, 1, 0, false,
       "face 1 is out of range: " + std::string("DIR/font.bdf has one face (0)")},
      {"no bitmaps of the size", "font.bdf", "OUT", 48, {}, 0, false, "without glyphs of 48 x 48"},
      {"size", "font.bdf", "OUT", 20, {}, 0, false, "glyph size 20 is not 16, 24 or 48"},
      {"header", "font.bdf", "OUT", 24, {}, -1, false, "header size -1 is out of range"},
      {"output in a missing directory",
       "font.bdf",
       "no/such/dir/OUT",
       24,
       {},
       0,
       false,
       "cannot write"},
      {"output is a directory", "font.bdf", "sub", 24, {}, 0, false, "is a directory"},
      {"no Chinese",
       "latin.bdf",
       "OUT",
       24,
       {},
       0,
       false,
       "DIR/latin.bdf has none of the GB2312 ideographs (it has 1 of the other 682 GB2312 "
       "characters); no file written"},
      {"no Chinese, Unicode",
       "latin.bdf",
       "OUT",
       24,
       {},
       0,
       true,
       "DIR/latin.bdf has no CJK ideographs (it has 1 other characters of a Unicode font file); "
       "no file written"},
      {"16 dots, Unicode", "font.bdf", "OUT", 16, {}, 0, true, "glyph size 16 is not 24, 48 or 96"},
      {"output is a directory, Unicode", "font.bdf", "sub", 24, {}, 0, true, "is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("font.bdf", TestBdf(24));
    dir.Write("latin.bdf", testing::LatinBdf(24));
    dir.Write("text.txt", "plain text, no font\n");
    // A real directory under the output's name, for the two cases that try to write over one.
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
    BuildOptions options = Options(dir.File(c.font), dir.File(c.out), c.size);
    options.render.face_index = c.face;
    options.header = c.header;
    options.unicode = c.unicode;
    std::string message = c.message;
    // Replaces the first DIR only, which is enough because no message holds two.
    if (size_t at = message.find("DIR"); at != std::string::npos)
      message.replace(at, 3, dir.path());
    const std::string error = BuildError(options);
    // An empty string means that the build succeeded. It has to be ruled out first to tell a wrong
    // success from a wrong message.
    ASSERT_FALSE(error.empty());
    EXPECT_NE(error.find(message), std::string::npos) << error;
    // These are the four entries made above: neither OUT nor a temporary file has been added.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"font.bdf", "latin.bdf", "sub", "text.txt"}));
    ::rmdir(dir.File("sub").c_str());
  }
}

// A FIFO as the font is refused at once (before, the open waited for a
// writer for ever).
TEST(BuildFontFile, AFifoIsNoFont) {
  // Nothing ever writes to the pipe, so an open that waited would hang the test instead of failing
  // it.
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0644), 0);
  const std::string error = BuildError(Options(dir.File("pipe"), dir.File("OUT"), 24));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

// Both kinds of build have to refuse a truncated font with the same message, and before a file
// appears.
TEST(BuildFontFile, ACutShortFontIsNamedSo) {
  if (::access(kArphicSong, R_OK) != 0) GTEST_SKIP() << kArphicSong << " is not installed";
  const std::string font = ReadFile(kArphicSong);
  // Cut in the glyph data (FreeType opens it, and the glyphs past the cut
  // would come out blank) and in the tables it needs to open it at all.
  for (size_t keep : {font.size() - 1000, font.size() / 2}) {
    // The second length, half the font, loses far more than the first, yet the message differs
    // only in the count of bytes kept.
    for (bool unicode : {false, true}) {
      TempDir dir;
      dir.Write("cut.ttf", font.substr(0, keep));
      BuildOptions options = Options(dir.File("cut.ttf"), dir.File("OUT"), 24);
      options.unicode = unicode;
      // Compares the whole text. The tables of this font reach exactly to its end, so the full
      // size is the byte that the message has to name.
      EXPECT_EQ(BuildError(options), "cannot read font " + dir.File("cut.ttf") +
                                         ": the file is cut short: it has " + std::to_string(keep) +
                                         " bytes, its tables reach to byte " +
                                         std::to_string(font.size()));
      EXPECT_EQ(dir.List(), (std::vector<std::string>{"cut.ttf"}));
    }
  }
}

// Packs bytes in the gzip format in memory, so the tests need no gzip program.
std::string Gzipped(const std::string& bytes) {
  // compressBound allows for zlib's own short wrapper; the 64 extra bytes leave room for gzip's
  // larger header and trailer.
  std::string out(compressBound(static_cast<uLong>(bytes.size())) + 64, '\0');
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own.
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // The cast is there because next_in may be declared as a pointer to non-const; deflate only
  // reads the input.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // The buffer is large enough for one call to finish the stream; Z_OK here would mean that output
  // was still pending.
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // Drops the unused tail, which would otherwise follow the gzip stream as stray zero bytes.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A gzip font (as X installs its bitmap fonts) builds the same file as the
// font itself; one cut short or damaged is named so and leaves no file.
TEST(BuildFontFile, AGzipFontBuildsAsTheFontItself) {
  for (bool unicode : {false, true}) {
    SCOPED_TRACE(unicode);
    TempDir dir;
    const std::string font = TestBdf(24);
    const std::string gz = Gzipped(font);
    dir.Write("font.bdf", font);
    dir.Write("font.bdf.gz", gz);
    std::string damaged = gz;
    // Exclusive or with a nonzero value is sure to change the byte, whatever it was. The middle
    // lies in the compressed data, not in the header.
    damaged[damaged.size() / 2] ^= 0x55;
    // The gzip trailer is 8 bytes long, so taking 40 off also removes 32 bytes of compressed data.
    dir.Write("cut.bdf.gz", gz.substr(0, gz.size() - 40));
    dir.Write("damaged.bdf.gz", damaged);
    for (const char* name : {"font.bdf", "font.bdf.gz"}) {
      // Each output is named after its font, so that both are still there to be compared after the
      // loop.
      BuildOptions options = Options(dir.File(name), dir.File(std::string(name) + ".out"), 24);
      options.unicode = unicode;
      ASSERT_EQ(BuildError(options), "") << name;
    }
    EXPECT_EQ(ReadFile(dir.File("font.bdf.gz.out")), ReadFile(dir.File("font.bdf.out")));
    for (const char* name : {"cut.bdf.gz", "damaged.bdf.gz"}) {
      BuildOptions options = Options(dir.File(name), dir.File("OUT"), 24);
      options.unicode = unicode;
      const std::string error = BuildError(options);
      // rfind with position 0 can match only at the start, so this tests that the error begins
      // with the text.
      EXPECT_EQ(error.rfind("cannot read font " + dir.File(name) + ": ", 0), 0u) << error;
      EXPECT_NE(error.find("gzip"), std::string::npos) << error;
      // Looks for OUT alone, as the directory already holds the outputs of the two good builds.
      EXPECT_EQ(::access(dir.File("OUT").c_str(), F_OK), -1) << name;
    }
  }
}

// Two ways to fit an oversize glyph: an ordinary one is made smaller to stay whole, while a line
// that has to meet its neighbour keeps its scale and loses its ends.
TEST(BuildFontFile, GlyphsLargerThanTheSquareAreDrawnSmallerButJoiningOnesCut) {
  for (int n : {24, 48}) {
    SCOPED_TRACE(n);
    TempDir dir;
    dir.Write("big.bdf", testing::OversizeBdf(n));
    Expected<BuildReport> report =
        BuildFontFile(Options(dir.File("big.bdf"), dir.File("OUT"), n), nullptr);
    ASSERT_TRUE(report.ok()) << report.error();
    // One glyph each: the frame counts as shrunk and the line as cut, and neither is counted
    // twice.
    EXPECT_EQ(report->shrunk, 1);
    EXPECT_EQ(report->cut, 1);
    const std::string file = ReadFile(dir.File("OUT"));
    // 〓's frame is whole: a dot on each edge of the square.
    const uint8_t* frame = Record(file, 0, n, false, 1, 94);
    // Looks at the middle of each side; at 24 dots these are (0,12), (23,12), (12,0) and (12,23).
    // The blank centre then shows that the frame was not filled in.
    EXPECT_TRUE(DotAt(frame, n, 0, n / 2) && DotAt(frame, n, n - 1, n / 2));
    EXPECT_TRUE(DotAt(frame, n, n / 2, 0) && DotAt(frame, n, n / 2, n - 1));
    EXPECT_FALSE(DotAt(frame, n, n / 2, n / 2));
    // ─ runs from edge to edge.
    testing::InkBox line = InkOf(Record(file, 0, n, false, 9, 4), n);
    EXPECT_EQ(line.left, 0);
    EXPECT_EQ(line.right, n - 1);
    // The line is still one dot thick; shrinking or smearing it would not join up with the next
    // cell.
    EXPECT_EQ(line.top, line.bottom);
  }
}

// Makes the system refuse a write in the middle of the build by limiting the file size. The
// finished file would need 588816 bytes, well over the limit.
TEST(BuildFontFile, FailedWriteRemovesThePartFileAndKeepsTheOldOutput) {
  TempDir dir;
  dir.Write("font.bdf", TestBdf(24));
  dir.Write("OUT", "old");
  // Files may not grow past 100000 bytes: the write fails part way.
  rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Copied so that only the soft limit changes. The hard limit stays, which lets the process raise
  // the soft one again afterwards.
  rlimit limit = old_limit;
  limit.rlim_cur = 100000;
  // By default SIGXFSZ ends the process; with the signal ignored, the write fails with an error
  // that the builder can report.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  Expected<BuildReport> report =
      BuildFontFile(Options(dir.File("font.bdf"), dir.File("OUT"), 24), nullptr);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  // The limit and the handler belong to the whole process, so both are put back before the first
  // assertion that could leave the test.
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(report.ok());
  EXPECT_NE(report.error().find("cannot write"), std::string::npos) << report.error();
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"OUT", "font.bdf"}));
  // The old contents show that the output was never opened for writing in place.
  EXPECT_EQ(ReadFile(dir.File("OUT")), "old");
}

// The free fonts that the demo uses, when they are installed.
TEST(BuildFontFile, ArphicSongOutlinesFillTheSquareUnclipped) {
  if (::access(kArphicSong, R_OK) != 0) GTEST_SKIP() << kArphicSong << " is not installed";
  for (int n : {24, 48}) {
    SCOPED_TRACE(n);
    TempDir dir;
    Expected<BuildReport> report = BuildFontFile(Options(kArphicSong, dir.File("OUT"), n), nullptr);
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->drawn, font_format::kAssignedCharacters);
    EXPECT_EQ(report->cut, 0);
    EXPECT_NE(report->font_description.find("outlines"), std::string::npos);
    const std::string file = ReadFile(dir.File("OUT"));
    ASSERT_EQ(static_cast<int64_t>(file.size()), font_format::RecordsBytes(n, false));

    // 一 中 国 。: whole, with a margin on every side.
    const int codes[][2] = {{50, 27}, {54, 48}, {25, 90}, {1, 3}};
    for (const auto& code : codes) {
      testing::InkBox box = InkOf(Record(file, 0, n, false, code[0], code[1]), n);
      ASSERT_FALSE(box.empty);
      EXPECT_GE(box.left, 1);
      EXPECT_GE(box.top, 1);
      EXPECT_LE(box.right, n - 2);
      EXPECT_LE(box.bottom, n - 2);
    }
    // 国 fills its square and is centred on it.
    testing::InkBox guo = InkOf(Record(file, 0, n, false, 25, 90), n);
    // At 24 dots this asks for at least 18 rows and 16 columns of ink.
    EXPECT_GE(guo.bottom - guo.top + 1, n * 3 / 4);
    EXPECT_GE(guo.right - guo.left + 1, n * 2 / 3);
    // Compares the margins on opposite sides, which may differ by 2 dots at 24 and by 4 at 48. Ink
    // in rows 2..21 of 24 leaves 2 above and 23 - 21 = 2 below.
    EXPECT_LE(std::abs(guo.top - (n - 1 - guo.bottom)), n / 12);
    EXPECT_LE(std::abs(guo.left - (n - 1 - guo.right)), n / 12);
    // 一 is a line across the middle.
    testing::InkBox yi = InkOf(Record(file, 0, n, false, 50, 27), n);
    // At 24 dots: at least 18 wide, at most 4 high, and its middle within 3 dots of row 12.
    EXPECT_GE(yi.right - yi.left + 1, n * 3 / 4);
    EXPECT_LE(yi.bottom - yi.top + 1, n / 6);
    EXPECT_NEAR((yi.top + yi.bottom) / 2.0, n / 2.0, n / 8.0);
    // 。 in the lower left, above the baseline's dot row.
    testing::InkBox stop = InkOf(Record(file, 0, n, false, 1, 3), n);
    EXPECT_LT(stop.right, n / 2);
    EXPECT_GT(stop.top, n / 2);
    // Allows down to row 19 at 24 dots, as a scaled outline need not end on an exact dot row.
    EXPECT_LE(stop.bottom, n * 3 / 4 + 1);
  }
}

// Packs the same font several times under different names, so the choice of face shows in the note
// while the dots have to match those of the plain font.
TEST(BuildFontFile, FaceOfACollection) {
  if (::access(kArphicSong, R_OK) != 0) GTEST_SKIP() << kArphicSong << " is not installed";
  const std::string song = ReadFile(kArphicSong);
  TempDir dir;
  ASSERT_TRUE(BuildFontFile(Options(kArphicSong, dir.File("SONG"), 24), nullptr).ok());
  const std::string expected = ReadFile(dir.File("SONG"));
  struct Case {
    std::vector<std::string> names;
    std::optional<int> face;
    std::string note;  // or the error
    bool ok;
  };
  // In order: a face picked by its name, face 0 for want of such a name, a face asked for, and one
  // that does not exist. The list of faces is part of the text except where a valid face was asked
  // for.
  const Case cases[] = {
      {{"Test Serif CJK JP", "Test Serif CJK KR", "Test Serif CJK SC", "Test Serif CJK TC"},
       {},
       "face 2 of 4, Test Serif CJK SC Regular, chosen for simplified Chinese by its name; "
       "--face N takes another:\n  0  Test Serif CJK JP Regular\n  1  Test Serif CJK KR Regular"
       "\n  2  Test Serif CJK SC Regular\n  3  Test Serif CJK TC Regular",
       true},
      {{"Test Hei", "Test Hei Mono"},
       {},
       "face 0 of 2, Test Hei Regular (no face is named for simplified Chinese); --face N takes "
       "another:\n  0  Test Hei Regular\n  1  Test Hei Mono Regular",
       true},
      {{"Test Sans JP", "Test Sans SC"}, 0, "face 0 of 2, Test Sans JP Regular", true},
      {{"Test Sans JP", "Test Sans SC"},
       9,
       "face 9 is out of range: DIR/two.ttc has 2 faces:\n  0  Test Sans JP Regular\n  1  Test "
       "Sans SC Regular",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front());
    // The directory is shared by the cases, so each one overwrites the collection and, when it
    // succeeds, OUT.
    dir.Write("two.ttc", testing::MakeCollection(song, c.names));
    BuildOptions options = Options(dir.File("two.ttc"), dir.File("OUT"), 24);
    options.render.face_index = c.face;
    Expected<BuildReport> report = BuildFontFile(options, nullptr);
    std::string note = c.note;
    if (size_t at = note.find("DIR"); at != std::string::npos) note.replace(at, 3, dir.path());
    if (!c.ok) {
      ASSERT_FALSE(report.ok());
      EXPECT_EQ(report.error(), note);
      // A failed build has no report, so the checks below must not run.
      continue;
    }
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->face_note, note);
    EXPECT_EQ(ReadFile(dir.File("OUT")), expected);
  }
}

TEST(BuildFontFile, NotoSerifCjkGivesItsSimplifiedChineseFace) {
  constexpr char kNoto[] = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc";
  if (::access(kNoto, R_OK) != 0) GTEST_SKIP() << kNoto << " is not installed";
  TempDir dir;
  Expected<BuildReport> report = BuildFontFile(Options(kNoto, dir.File("OUT"), 24), nullptr);
  ASSERT_TRUE(report.ok()) << report.error();
  // Compares the text up to the semicolon only; what follows it is left unchecked.
  EXPECT_EQ(report->face_note.substr(0, report->face_note.find(';')),
            "face 2 of 5, Noto Serif CJK SC Regular, chosen for simplified Chinese by its name");
  EXPECT_EQ(report->drawn, font_format::kAssignedCharacters);
  // Its box drawing reaches past the square; an outline or two is larger.
  EXPECT_GT(report->cut, 0);
  EXPECT_GT(report->shrunk, 0);
}

// The mark has to be a whole word: "Foo Hans" counts but "Hanserif" does not, and neither SCRIPT
// nor GBlack passes for beginning with SC or GB.
TEST(NameTellsSimplifiedChinese, ByAWordOfTheName) {
  for (const char* yes : {"Noto Serif CJK SC", "Source Han Sans CN", "AR PL SungtiL GB", "Foo Hans",
                          "Sarasa Gothic SC Bold", "Simplified Song"}) {
    EXPECT_TRUE(NameTellsSimplifiedChinese(yes)) << yes;
  }
  for (const char* no : {"Noto Serif CJK JP", "Noto Sans CJK TC", "WenQuanYi Zen Hei",
                         "SCRIPT Sans", "Hanserif", "GBlack"}) {
    EXPECT_FALSE(NameTellsSimplifiedChinese(no)) << no;
  }
}

TEST(BuildFontFile, WenQuanYiUsesItsBitmapsAt16) {
  if (::access(kWenQuanYi16, R_OK) != 0) GTEST_SKIP() << kWenQuanYi16 << " is not installed";
  TempDir dir;
  Expected<BuildReport> report = BuildFontFile(Options(kWenQuanYi16, dir.File("OUT"), 16), nullptr);
  ASSERT_TRUE(report.ok()) << report.error();
  EXPECT_EQ(report->drawn, font_format::kAssignedCharacters);
  // The description is what tells bitmaps from outlines, since the dots alone would not show which
  // were used.
  EXPECT_NE(report->font_description.find("bitmaps of 16 dots"), std::string::npos);
  const std::string file = ReadFile(dir.File("OUT"));
  testing::InkBox guo = InkOf(Record(file, 0, 16, false, 25, 90), 16);
  // At least 14 of the 16 rows have to lie within the ink, so a glyph drawn at a smaller size
  // fails.
  EXPECT_GE(guo.bottom - guo.top + 1, 14);
}

}  // namespace
}  // namespace tv::mkcclib
