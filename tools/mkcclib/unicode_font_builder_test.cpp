/*
 * Builds Unicode font files from small BDF fonts written on the spot and from an installed Song
 * font, parses them back with UnicodeFontIndex and checks what they hold. CompareWithGbFile builds
 * both kinds of file from one font and compares the stored bytes cell by cell. RecordOf unpacks a
 * single record to plain dots, so that glyphs of compressed files can be looked at too. Output
 * goes to a TempDir made for each case, and the tests that need the installed font skip themselves
 * where it cannot be read.
 */
#include "tools/mkcclib/unicode_font_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <span>

#include "common/font_format/gb_font_layout.h"
#include "common/font_format/unicode_font.h"
#include "tools/mkcclib/test_font.h"

namespace tv::mkcclib {
namespace {

using testing::ReadFile;
using testing::TempDir;

constexpr char kArphicSong[] = "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf";

// The span points into `file`, so the string has to outlive it and stay unchanged while it is in
// use.
std::span<const uint8_t> Bytes(const std::string& file) {
  return {reinterpret_cast<const uint8_t*>(file.data()), file.size()};
}

// Builds both kinds of file from `font` at `size`; every character of the
// GB2312 file that the Unicode file holds has the same record in both.
// Returns how many GB2312 characters the Unicode file holds.
int CompareWithGbFile(const std::string& font, int size, const std::string& dir) {
  BuildOptions options;
  options.font_path = font;
  options.render.size = size;
  options.output_path = dir + "/CCLIB";
  // Both builds share one set of options apart from the output path and the `unicode` flag, so a
  // record that differs comes from the builders and not from the render settings.
  Expected<BuildReport> gb_report = BuildFontFile(options, nullptr);
  EXPECT_TRUE(gb_report.ok()) << gb_report.error();
  options.output_path = dir + "/CCLIBU";
  options.unicode = true;
  Expected<UnicodeBuildReport> report = BuildUnicodeFontFile(options, nullptr);
  EXPECT_TRUE(report.ok()) << report.error();
  // The EXPECT lines above record a failure but go on, so this stops before a missing report is
  // read. No caller expects -1, so its own comparison fails as well.
  if (!gb_report || !report) return -1;

  const std::string gb_file = ReadFile(dir + "/CCLIB");
  const std::string file = ReadFile(dir + "/CCLIBU");
  EXPECT_EQ(static_cast<int64_t>(file.size()), report->bytes);
  Expected<font_format::UnicodeFontIndex> index =
      font_format::UnicodeFontIndex::Parse(Bytes(file), static_cast<int64_t>(file.size()));
  EXPECT_TRUE(index.ok()) << index.error();
  if (!index) return -1;
  EXPECT_EQ(index->glyph_size(), size);
  EXPECT_EQ(static_cast<int>(index->glyph_count()), report->glyphs);

  Expected<GbUnicodeTable> table = GbUnicodeTable::Build();
  const int record_bytes = font_format::RecordBytes(size);
  int held = 0;
  for (int row = 1; row <= font_format::kRowsInFile; ++row) {
    for (int cell = 1; cell <= font_format::kCellsPerRow; ++cell) {
      // A cell without a character gives 0. Such cells are skipped, and so are characters that the
      // Unicode file does not hold.
      const char32_t c = table->At(row, cell);
      std::optional<uint32_t> record = c ? index->RecordIndex(c) : std::nullopt;
      if (!record) continue;
      ++held;
      // The records of the GB2312 file are found by index times record size, counted from byte 0.
      // Both sides are compared as stored, which works for the sizes the callers pass, 24 and 48,
      // whose Unicode files are not compressed.
      const size_t gb_at =
          static_cast<size_t>(*font_format::RecordIndex(row, cell, false)) * record_bytes;
      EXPECT_EQ(file.substr(index->RecordPosition(*record), record_bytes),
                gb_file.substr(gb_at, record_bytes))
          << row << "/" << cell;
    }
  }
  EXPECT_EQ(held, report->gb2312);
  return held;
}

// Four cases, two sizes by two encodings of the test font, have to give the same list of code
// points. Comparing whole vectors also checks their order and that nothing else got in.
TEST(BuildUnicodeFontFile, HoldsWhatTheFontHasWithTheGlyphsOfTheGbFile) {
  for (int size : {24, 48}) {
    for (bool gb_encoding : {false, true}) {
      SCOPED_TRACE(::testing::Message() << size << (gb_encoding ? " GB2312.1980" : " Unicode"));
      TempDir dir;
      dir.Write("font.bdf", testing::TestBdf(size, gb_encoding));
      EXPECT_EQ(CompareWithGbFile(dir.File("font.bdf"), size, dir.path()),
                testing::kTestBdfGb2312Glyphs);
      const std::string file = ReadFile(dir.File("CCLIBU"));
      Expected<font_format::UnicodeFontIndex> index =
          font_format::UnicodeFontIndex::Parse(Bytes(file), int64_t(file.size()));
      ASSERT_TRUE(index.ok());
      // Not A, which is neither in the blocks nor in GB2312 or BIG5; both
      // code points of GB2312's middle dot (U+00B7 and U+30FB), whichever
      // the font has it by.
      EXPECT_EQ(std::vector<char32_t>(index->code_points().begin(), index->code_points().end()),
                (std::vector<char32_t>{0x00B7, 0x3002, 0x30FB, 0x554A, 0x56FD, 0xFF0C}));
    }
  }
}

// Reads record `c` of a Unicode font file, stored compressed or not.
std::vector<uint8_t> RecordOf(const std::string& file, const font_format::UnicodeFontIndex& index,
                              char32_t c) {
  // A character that the file lacks gives an empty vector. Two missing characters would compare
  // equal, so a test that compares records checks the list of code points first.
  std::optional<uint32_t> i = index.RecordIndex(c);
  if (!i) return {};
  // UnpackRecord writes through a bare pointer, so the buffer needs the full unpacked size
  // beforehand, whatever the stored size is.
  std::vector<uint8_t> record(index.record_bytes());
  EXPECT_TRUE(
      font_format::UnpackRecord(Bytes(file).subspan(static_cast<size_t>(index.RecordPosition(*i)),
                                                    static_cast<size_t>(index.StoredBytes(*i))),
                                index.glyph_size(), record.data()));
  return record;
}

// Size 96 is among the cases so that both the plain and the compressed form of storage are read
// back.
TEST(BuildUnicodeFontFile, EmptyGlyphsAreLeftOutAndCompatibilityIdeographsTakeTheirEquivalent) {
  for (int size : {24, 48, 96}) {
    SCOPED_TRACE(size);
    TempDir dir;
    dir.Write("font.bdf", testing::BlanksBdf(size));
    BuildOptions options;
    options.font_path = dir.File("font.bdf");
    options.output_path = dir.File("CCLIBU");
    options.render.size = size;
    options.unicode = true;
    Expected<UnicodeBuildReport> report = BuildUnicodeFontFile(options, nullptr);
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->empty, 1);        // 丁
    EXPECT_EQ(report->equivalents, 1);  // U+F900 as 豈
    const std::string file = ReadFile(dir.File("CCLIBU"));
    EXPECT_EQ(static_cast<int64_t>(file.size()), report->bytes);
    Expected<font_format::UnicodeFontIndex> index =
        font_format::UnicodeFontIndex::Parse(Bytes(file), int64_t(file.size()));
    ASSERT_TRUE(index.ok()) << index.error();
    EXPECT_EQ(index->compressed(), size == 96);
    // 丁 is not in the file (it prints as missing); the ideographic space is.
    EXPECT_EQ(std::vector<char32_t>(index->code_points().begin(), index->code_points().end()),
              (std::vector<char32_t>{0x3000, 0x56FD, 0x8C48, 0xF900}));
    EXPECT_EQ(RecordOf(file, *index, 0xF900), RecordOf(file, *index, 0x8C48));
    const std::vector<uint8_t> frame = RecordOf(file, *index, 0x56FD);
    EXPECT_TRUE(testing::DotAt(frame.data(), size, 0, 0) &&
                testing::DotAt(frame.data(), size, size - 1, size - 1));
    // A space has no ink either, yet it is kept as a record of zeros and is not counted in
    // `report->empty`.
    EXPECT_EQ(RecordOf(file, *index, 0x3000), std::vector<uint8_t>(index->record_bytes(), 0));
  }
}

TEST(BuildUnicodeFontFile, NinetySixDotRecordsAreStoredCompressed) {
  if (::access(kArphicSong, R_OK) != 0) GTEST_SKIP() << kArphicSong << " is not installed";
  TempDir dir;
  BuildOptions options;
  options.font_path = kArphicSong;
  options.output_path = dir.File("CCLIBU.96");
  options.render.size = 96;
  options.unicode = true;
  Expected<UnicodeBuildReport> report = BuildUnicodeFontFile(options, nullptr);
  ASSERT_TRUE(report.ok()) << report.error();
  const std::string file = ReadFile(dir.File("CCLIBU.96"));
  Expected<font_format::UnicodeFontIndex> index =
      font_format::UnicodeFontIndex::Parse(Bytes(file), int64_t(file.size()));
  ASSERT_TRUE(index.ok()) << index.error();
  // A plain record takes 96 * 96 / 8 = 1152 bytes. The bound below allows 6/10 of that, about 691
  // bytes for each glyph, with everything else in the file counted in.
  EXPECT_EQ(index->glyph_size(), 96);
  // Well under the raw records' size.
  EXPECT_LT(static_cast<int64_t>(file.size()), int64_t{report->glyphs} * 1152 * 6 / 10);
  // 国 fills its square.
  const std::vector<uint8_t> guo = RecordOf(file, *index, 0x56FD);
  // Top and bottom are both inked rows, hence the + 1. The glyph has to span at least 96 * 3 / 4 =
  // 72 rows.
  testing::InkBox box = testing::InkOf(guo.data(), 96);
  EXPECT_GE(box.bottom - box.top + 1, 96 * 3 / 4);
}

// The helper's count has to reach the number of assigned characters, so a single one missing from
// the Unicode file fails the test.
TEST(BuildUnicodeFontFile, EveryGb2312CharacterOfTheSongFont) {
  if (::access(kArphicSong, R_OK) != 0) GTEST_SKIP() << kArphicSong << " is not installed";
  TempDir dir;
  EXPECT_EQ(CompareWithGbFile(kArphicSong, 24, dir.path()), font_format::kAssignedCharacters);
}

}  // namespace
}  // namespace tv::mkcclib
