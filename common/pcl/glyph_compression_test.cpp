/*
 * Checks the PCL class 2 row encoder against byte sequences worked out by hand, then against the
 * expander on random bitmaps, and checks the choice between compressed and plain data.
 * CompressRows handles rows of up to 64 dots as words and wider rows dot by dot, so the widths in
 * the tests are chosen to reach both paths. Compress wraps the encoder and trims its output, which
 * lets a test set the exact room available.
 */
#include "common/pcl/glyph_compression.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tv::pcl {
namespace {

using Bytes = std::vector<uint8_t>;

std::optional<Bytes> Compress(const Bytes& rows, int width, size_t room = 4096) {
  // The buffer has exactly `room` bytes, so the encoder's own limit is what is tested; the tail it
  // did not use is cut off afterwards.
  Bytes out(room);
  const auto n = CompressRows(rows, width, out);
  if (!n) return std::nullopt;
  out.resize(*n);
  return out;
}

Bytes Repeat(const Bytes& row, size_t times) {
  Bytes rows;
  for (size_t i = 0; i < times; ++i) rows.insert(rows.end(), row.begin(), row.end());
  return rows;
}

struct EncodeCase {
  const char* what;
  Bytes rows;
  int width;
  Bytes expected;
};

// An expected sequence is, for each group of equal rows, the repeat count and then runs starting
// with white. For example, 0x3C three times gives 2, then 2 white, 4 black, 2 white. Only a run
// above 255 is split: 255 stays one byte, while 510 becomes 255, 0, 255.
TEST(CompressRows, EncodesRowsAsRepeatCountAndAlternatingRuns) {
  const Bytes white300(38, 0x00), black300(38, 0xFF);
  const std::vector<EncodeCase> cases = {
      {"white row", {0x00}, 8, {0, 8}},
      {"black row", {0xFF}, 8, {0, 0, 8}},
      {"starts black", {0xF0}, 8, {0, 0, 4, 4}},
      {"ends black", {0x0F}, 8, {0, 4, 4}},
      {"single dots", {0x81}, 8, {0, 0, 1, 6, 1}},
      {"runs across bytes", {0x0F, 0xF0}, 16, {0, 4, 8, 4}},
      {"identical rows repeat", {0x3C, 0x3C, 0x3C, 0x18}, 8, {2, 2, 4, 2, 0, 3, 2, 3}},
      {"rows equal again later are not merged",
       {0x80, 0x00, 0x80},
       8,
       {0, 0, 1, 7, 0, 8, 0, 0, 1, 7}},
      {"padding dots are ignored", {0xF8, 0xFF, 0x07}, 5, {1, 0, 5, 0, 5}},
      {"a run of exactly 255", Bytes(32, 0x00), 255, {0, 255}},
      {"a white run past 255", white300, 300, {0, 255, 0, 45}},
      {"a black run past 255", black300, 300, {0, 0, 255, 0, 45}},
      {"a run of 510", Bytes(64, 0x00), 510, {0, 255, 0, 255}},
      {"257 identical rows: a count of 255, then one more", Repeat({0x00}, 257), 8, {255, 8, 0, 8}},
      {"48 dots: the glyph width", {0x00, 0x00, 0x01, 0x80, 0x00, 0x00}, 48, {0, 23, 2, 23}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Compress(c.rows, c.width), c.expected) << c.what;
  }
}

TEST(CompressRows, GivesUpWhenTheOutputIsFull) {
  const Bytes checker = {0xAA, 0x55};  // 10 and 9 bytes
  // After the first row's 10 bytes, 9 are left, less than the 10 a row of 8 dots can need at
  // worst. The second row is therefore encoded aside and copied only if it fits: it does here, but
  // not with a room of 18.
  EXPECT_EQ(Compress(checker, 8, 19)->size(), 19u);
  EXPECT_FALSE(Compress(checker, 8, 18));
  EXPECT_FALSE(Compress(checker, 8, 0));
}

// Random bitmaps, with runs of identical rows, come back dot for dot; the
// word-at-a-time rows (up to 64 dots) and the dot-at-a-time ones alike.
TEST(CompressRows, ExpandsBackToTheSameDots) {
  std::mt19937 rng(17);
  for (int width : {1, 7, 8, 13, 24, 48, 63, 64, 65, 100, 300}) {
    const size_t row_bytes = (static_cast<size_t>(width) + 7) / 8;
    for (int trial = 0; trial < 50; ++trial) {
      const int height = 1 + static_cast<int>(rng() % 60);
      // Each extra AND halves the chance of a black dot, from 1 in 2 at density 0 to 1 in 32 at
      // density 4; odd trials invert the bytes and give mostly black rows.
      const int density = static_cast<int>(rng() % 5);  // sparse rows up to noise
      Bytes rows;
      for (int y = 0; y < height; ++y) {
        if (y > 0 && rng() % 3 == 0) {
          rows.insert(rows.end(), rows.end() - static_cast<long>(row_bytes), rows.end());
          continue;
        }
        for (size_t b = 0; b < row_bytes; ++b) {
          uint8_t v = static_cast<uint8_t>(rng());
          for (int d = 0; d < density; ++d) v &= static_cast<uint8_t>(rng());
          rows.push_back(trial % 2 ? static_cast<uint8_t>(~v) : v);
        }
      }
      // What the expansion gives back: the dots, padding white.
      Bytes masked = rows;
      // The random bytes fill the padding as well, which the encoder ignores. For width 13 the
      // mask is 0xF8, which keeps the 5 dots of the second byte.
      if (width % 8) {
        for (size_t i = row_bytes - 1; i < masked.size(); i += row_bytes)
          masked[i] &= static_cast<uint8_t>(0xFF00 >> (width % 8));
      }
      // Ample room: 60 rows of 300 dots take at most 302 bytes each, 18120 in all.
      const auto data = Compress(rows, width, 1 << 16);
      ASSERT_TRUE(data) << width;
      EXPECT_EQ(ExpandRows(*data, width, height), masked) << "width " << width;
      // Exactly the room it needs is enough; a byte less is not.
      EXPECT_EQ(Compress(rows, width, data->size()), data) << width;
      EXPECT_FALSE(Compress(rows, width, data->size() - 1)) << width;
    }
  }
}

TEST(ExpandRows, RefusesDataThatAreNotExactlyTheBitmap) {
  struct Case {
    const char* what;
    Bytes data;
  };
  // Two rows of 8 dots.
  const std::vector<Case> bad = {
      {"empty", {}},
      {"cut off in a row", {0, 4}},
      {"cut off before the second row", {0, 8}},
      {"a run past the width", {1, 9}},
      {"runs past the width", {1, 4, 5}},
      {"more rows than the height", {2, 8}},
      {"bytes left over", {1, 8, 0}},
  };
  for (const auto& c : bad) EXPECT_FALSE(ExpandRows(c.data, 8, 2)) << c.what;
  EXPECT_EQ(ExpandRows(Bytes{0, 0, 8, 0, 2, 4, 2}, 8, 2), (Bytes{0xFF, 0x3C}));
  Bytes black300(38, 0xFF);
  black300[37] = 0xF0;  // the padding past 300 dots is white
  // The white run of 0 leaves the position at dot 255 and turns the colour back to black, so 255
  // and 45 join into one run.
  EXPECT_EQ(ExpandRows(Bytes{0, 0, 255, 0, 45}, 300, 1), black300);
}

TEST(SmallerCharacterData, CompressesOnlyWhenThatIsFewerBytes) {
  Bytes scratch(1024);
  // Three white rows of 8 dots: 3 bytes as a bitmap, 2 compressed.
  const Bytes three(3, 0x00);
  auto d = SmallerCharacterData(three, 8, scratch);
  EXPECT_EQ(d.char_class, kCompressedClass);
  EXPECT_EQ(Bytes(d.bytes.begin(), d.bytes.end()), (Bytes{2, 8}));
  // Two: 2 bytes either way, so the bitmap goes as it is.
  const Bytes two(2, 0x00);
  // Only size - 1 = 1 byte of the scratch space may be used, and the encoding 1, 8 needs two.
  d = SmallerCharacterData(two, 8, scratch);
  EXPECT_EQ(d.char_class, kUncompressedClass);
  EXPECT_EQ(d.bytes.data(), two.data());
  EXPECT_EQ(d.bytes.size(), 2u);

  // A blank 48 x 48 glyph is 2 bytes; a checkerboard is 48 x 50 compressed.
  const Bytes blank(288, 0x00);
  EXPECT_EQ(SmallerCharacterData(blank, 48, scratch).bytes.size(), 2u);
  Bytes checker(288);
  // A row is 6 bytes, so i / 6 is its number and neighbouring rows differ. With no repeats and
  // runs of one dot, a row needs 49 or 50 bytes instead of 6.
  for (size_t i = 0; i < checker.size(); ++i) checker[i] = (i / 6) % 2 ? 0xAA : 0x55;
  d = SmallerCharacterData(checker, 48, scratch);
  EXPECT_EQ(d.char_class, kUncompressedClass);
  EXPECT_EQ(d.bytes.data(), checker.data());
  // No room to compress into: the bitmap.
  EXPECT_EQ(SmallerCharacterData(blank, 48, std::span<uint8_t>()).char_class, kUncompressedClass);
}

}  // namespace
}  // namespace tv::pcl
