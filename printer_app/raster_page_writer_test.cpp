#include "printer_app/raster_page_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tv::printer_app {
namespace {

using Bitmap = std::vector<std::vector<uint8_t>>;

// The picture the printer builds from the rows of one page: the commands
// between "\e*r1A" and "\e*rC" read back, each row as wide as the widest.
struct ReadBack {
  Bitmap rows;
  unsigned width = 0;  // "\e*r#S"
  unsigned dpi = 0;    // "\e*t#R"
  int method = 0;      // "\e*b#M"
  bool ok = true;
};

ReadBack ReadPage(const std::string& pcl) {
  ReadBack r;
  std::vector<uint8_t> seed;
  size_t i = 0;
  while (i < pcl.size()) {
    if (pcl[i] != '\x1b' || i + 3 >= pcl.size()) {
      ++i;
      continue;
    }
    const char group = pcl[i + 1], family = pcl[i + 2];
    size_t j = i + 3;
    long value = 0;
    while (j < pcl.size() && std::isdigit(static_cast<unsigned char>(pcl[j])))
      value = value * 10 + (pcl[j++] - '0');
    if (j >= pcl.size()) break;
    const char command = pcl[j++];
    if (group == '*' && family == 'r' && command == 'S') {
      r.width = static_cast<unsigned>(value);
      seed.assign((r.width + 7) / 8, 0);
    } else if (group == '*' && family == 't' && command == 'R') {
      r.dpi = static_cast<unsigned>(value);
    } else if (group == '*' && family == 'b' && command == 'M') {
      r.method = static_cast<int>(value);
    } else if (group == '*' && family == 'b' && command == 'Y') {
      for (long k = 0; k < value; ++k) r.rows.emplace_back(seed.size(), 0);
      std::fill(seed.begin(), seed.end(), 0);
    } else if (group == '*' && family == 'b' && command == 'W') {
      const std::span data(reinterpret_cast<const uint8_t*>(pcl.data()) + j,
                           static_cast<size_t>(value));
      if (r.method == 2) {
        std::vector<uint8_t> row;
        r.ok = r.ok && pcl::ExpandRunLengthRow(data, row, seed.size());
        seed = row;
      } else {
        r.ok = r.ok && pcl::ApplyDeltaRow(data, seed);
      }
      r.rows.push_back(seed);
      j += static_cast<size_t>(value);
    }
    i = j;
  }
  return r;
}

// The rows of `page` from dot `skip` on, as the printer gets them.
Bitmap Cut(const Bitmap& page, unsigned width, unsigned skip) {
  Bitmap out;
  for (const auto& row : page) {
    std::vector<uint8_t> cut((width - skip + 7) / 8, 0);
    for (unsigned x = skip; x < width; ++x) {
      if (row[x / 8] & (0x80 >> (x % 8))) cut[(x - skip) / 8] |= 0x80 >> ((x - skip) % 8);
    }
    out.push_back(cut);
  }
  return out;
}

std::string Print(const Bitmap& page, unsigned width, unsigned dpi, RasterJobFormat format) {
  std::string pcl;
  RasterPageWriter w(
      [&](std::span<const uint8_t> b) {
        pcl.append(reinterpret_cast<const char*>(b.data()), b.size());
        return true;
      },
      format);
  EXPECT_TRUE(w.StartJob());
  EXPECT_TRUE(w.StartPage(width, dpi));
  for (const auto& row : page) EXPECT_TRUE(w.WriteRow(row));
  EXPECT_TRUE(w.EndPage());
  EXPECT_TRUE(w.EndJob());
  EXPECT_EQ(w.bytes_written(), pcl.size());
  return pcl;
}

// A page with the kinds of rows that matter to both compressions: white
// runs between rows, repeated rows, long runs of one byte, noise, a row
// that differs from the one before only far along (offset bytes past 31
// and past 255 + 31), and black to the last dot.
Bitmap SamplePage(unsigned width) {
  const size_t bytes = (width + 7) / 8;
  Bitmap page;
  std::mt19937 random(7);
  page.emplace_back(bytes, 0);
  page.emplace_back(bytes, 0xFF);
  page.push_back(page.back());
  page.emplace_back(bytes, 0);
  page.emplace_back(bytes, 0);
  std::vector<uint8_t> noise(bytes);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  page.push_back(noise);
  noise[bytes - 1] ^= 0x01;
  page.push_back(noise);
  noise[300] ^= 0x10;
  noise[40] ^= 0x10;
  page.push_back(noise);
  std::vector<uint8_t> runs(bytes, 0);
  for (size_t i = 10; i < 200; ++i) runs[i] = 0xAA;
  runs[250] = 1;
  runs[251] = 1;
  page.push_back(runs);
  page.emplace_back(bytes, 0);
  return page;
}

TEST(RasterPageWriter, RowsReadBackAsTheCutPage) {
  struct Case {
    unsigned width, dpi;
    std::optional<unsigned> paper;
    pcl::RasterCompression method;
    unsigned skip;
  };
  const Case cases[] = {
      {2480, 300, 26, pcl::RasterCompression::kDeltaRow, 71},
      {2480, 300, 26, pcl::RasterCompression::kRunLength, 71},
      {5100, 600, 2, pcl::RasterCompression::kDeltaRow, 150},
      {5100, 600, 2, pcl::RasterCompression::kRunLength, 150},
      {2550, 300, std::nullopt, pcl::RasterCompression::kDeltaRow, 71},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.width << " dots at " << c.dpi << ", method " << static_cast<int>(c.method));
    const Bitmap page = SamplePage(c.width);
    const std::string pcl = Print(page, c.width, c.dpi, {c.paper, c.method});
    const ReadBack back = ReadPage(pcl);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.dpi, c.dpi);
    EXPECT_EQ(back.method, static_cast<int>(c.method));
    EXPECT_EQ(back.width, c.width - c.skip);
    Bitmap expected = Cut(page, c.width, c.skip);
    expected.pop_back();  // white rows at the end are not sent
    EXPECT_EQ(back.rows, expected);
    if (c.paper) {
      EXPECT_NE(pcl.find("\x1b&l" + std::to_string(*c.paper) + "A"), std::string::npos);
    }
    EXPECT_TRUE(
        pcl.starts_with("\x1b"
                        "E"));
    EXPECT_TRUE(
        pcl.ends_with("\x1b*rC\f\x1b"
                      "E"));
  }
}

TEST(RasterPageWriter, CompressesWhitePagesToAlmostNothing) {
  const unsigned width = 4960;
  const Bitmap white(7016, std::vector<uint8_t>(width / 8, 0));
  const std::string pcl = Print(white, width, 600, {26, pcl::RasterCompression::kDeltaRow});
  EXPECT_LT(pcl.size(), 100u);
}

TEST(RasterCompression, RunLengthGroupsStayWithinTheirLimits) {
  // 128 is the longest group either way; a row of 300 equal bytes and one of
  // 300 distinct ones each take three groups.
  std::vector<uint8_t> same(300, 0x5A), distinct(300);
  for (size_t i = 0; i < distinct.size(); ++i) distinct[i] = static_cast<uint8_t>(i * 7 + i / 3);
  for (const auto& row : {same, distinct}) {
    std::vector<uint8_t> packed, back;
    pcl::AppendRunLengthRow(row, packed);
    ASSERT_TRUE(pcl::ExpandRunLengthRow(packed, back, row.size()));
    EXPECT_EQ(back, row);
  }
  std::vector<uint8_t> packed;
  pcl::AppendRunLengthRow(same, packed);
  EXPECT_EQ(packed, (std::vector<uint8_t>{129, 0x5A, 129, 0x5A, 213, 0x5A}));
}

TEST(RasterCompression, ReadersRefuseDataThatOverrunsTheRow) {
  std::vector<uint8_t> row;
  EXPECT_FALSE(pcl::ExpandRunLengthRow(std::vector<uint8_t>{2, 1, 2}, row, 8));  // cut short
  EXPECT_FALSE(pcl::ExpandRunLengthRow(std::vector<uint8_t>{0xF0, 1}, row, 8));  // 17 bytes
  std::vector<uint8_t> seed(8, 0);
  EXPECT_TRUE(pcl::ApplyDeltaRow(std::vector<uint8_t>{0x07, 1}, seed));   // the last byte
  EXPECT_FALSE(pcl::ApplyDeltaRow(std::vector<uint8_t>{0x08, 1}, seed));  // past it
  EXPECT_FALSE(pcl::ApplyDeltaRow(std::vector<uint8_t>{0x1F}, seed));     // offset bytes missing
}

TEST(Dither, InkZeroIsWhiteAndFullInkBlack) {
  uint8_t matrix[16][16];
  FillOrderedDither(matrix);
  std::vector<uint8_t> dots(2);
  DitherRow(std::vector<uint8_t>(16, 0), 3, matrix, dots);
  EXPECT_EQ(dots, (std::vector<uint8_t>{0, 0}));
  DitherRow(std::vector<uint8_t>(16, 255), 3, matrix, dots);
  EXPECT_EQ(dots, (std::vector<uint8_t>{0xFF, 0xFF}));
  // Half ink: half the dots of the 16 x 16 tile.
  int black = 0;
  for (unsigned y = 0; y < 16; ++y) {
    DitherRow(std::vector<uint8_t>(16, 128), y, matrix, dots);
    black += __builtin_popcount(dots[0]) + __builtin_popcount(dots[1]);
  }
  EXPECT_NEAR(black, 128, 1);
}

}  // namespace
}  // namespace tv::printer_app
