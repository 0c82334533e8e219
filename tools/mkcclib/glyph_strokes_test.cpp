// The outline fonts that Debian ships, drawn at every size: no glyph loses
// a stroke or most of its ink, and lines of box drawing join.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/font_format/glyph_record.h"
#include "tools/mkcclib/glyph_renderer.h"

namespace tv::mkcclib {
namespace {

constexpr char kZenHei[] = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
constexpr char kSong[] = "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf";
constexpr int kSizes[] = {16, 24, 48, 96};

struct Glyph {
  int n = 0;
  std::vector<uint8_t> record;
  bool At(int x, int y) const { return font_format::DotAt(record.data(), n, x, y); }
  int Dots() const {
    int count = 0;
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) count += At(x, y);
    }
    return count;
  }
  // The separate runs of black dots down column x, or along row y.
  int RunsDown(int x) const {
    int runs = 0;
    for (int y = 0; y < n; ++y) runs += At(x, y) && (y == 0 || !At(x, y - 1));
    return runs;
  }
  int RunsAlong(int y) const {
    int runs = 0;
    for (int x = 0; x < n; ++x) runs += At(x, y) && (x == 0 || !At(x - 1, y));
    return runs;
  }
  int MostRunsDown() const {
    int most = 0;
    for (int x = 0; x < n; ++x) most = std::max(most, RunsDown(x));
    return most;
  }
  // The longest run of black dots in any column.
  int LongestColumnRun() const {
    int longest = 0;
    for (int x = 0; x < n; ++x) {
      for (int y = 0, run = 0; y < n; ++y) {
        run = At(x, y) ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    }
    return longest;
  }
  // Whether some row is black from edge to edge, or some column.
  bool RowAcross() const {
    for (int y = 0; y < n; ++y) {
      int x = 0;
      while (x < n && At(x, y)) ++x;
      if (x == n) return true;
    }
    return false;
  }
  int RowsAcross() const {
    int rows = 0;
    for (int y = 0; y < n; ++y) {
      int x = 0;
      while (x < n && At(x, y)) ++x;
      rows += x == n;
    }
    return rows;
  }
  bool ColumnDown() const {
    for (int x = 0; x < n; ++x) {
      int y = 0;
      while (y < n && At(x, y)) ++y;
      if (y == n) return true;
    }
    return false;
  }
};

class Font {
 public:
  Font(const char* path, int size) : size_(size) {
    RenderOptions options;
    options.size = size;
    auto opened = GlyphRenderer::Open(path, options);
    if (!opened) {
      error_ = opened.error();
      return;
    }
    renderer_ = std::move(*opened);
    FT_Init_FreeType(&library_);
    FT_New_Face(library_, path, renderer_->FaceIndex(), &face_);
    FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
  }
  ~Font() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  const std::string& error() const { return error_; }
  bool Has(char32_t c) const { return renderer_->HasGlyph(std::nullopt, c); }

  Glyph Draw(char32_t c) {
    Glyph g;
    g.n = size_;
    g.record.resize(font_format::RecordBytes(size_));
    EXPECT_TRUE(renderer_->Draw(std::nullopt, c, g.record.data()));
    return g;
  }
  // The area the unhinted outline covers, in dots at the scale drawn.
  double OutlineDots(char32_t c) {
    const double ppem = renderer_->PixelsPerEm();
    FT_Set_Char_Size(face_, static_cast<FT_F26Dot6>(ppem * 4 * 64), 0, 72, 72);
    if (FT_Load_Char(face_, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) != 0) {
      return 0;
    }
    const FT_Bitmap& b = face_->glyph->bitmap;
    double area = 0;
    for (unsigned y = 0; y < b.rows; ++y) {
      for (unsigned x = 0; x < b.width; ++x) area += b.buffer[y * b.pitch + x] / 255.0;
    }
    return area / 16;
  }

 private:
  int size_;
  std::string error_;
  std::unique_ptr<GlyphRenderer> renderer_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Punctuation, full-width forms and ideographs whose thin strokes a hinted
// black-and-white rendering drops at some size.
constexpr char32_t kThinStrokes[] = {
    0x300C /* 「 */, 0x300D /* 」 */, 0xFF29 /* Ｉ */, 0xFFE3 /* ￣ */, 0x3017 /* 〗 */,
    0x3002 /* 。 */, 0x8C46 /* 豆 */, 0x4EA7 /* 产 */, 0x4E09 /* 三 */, 0xFF4C /* ｌ */,
    0x4E00 /* 一 */, 0x6C34 /* 水 */, 0x56FD /* 国 */, 0x5FC3 /* 心 */};

TEST(GlyphStrokes, NoGlyphLosesMostOfItsInk) {
  for (const char* path : {kZenHei, kSong}) {
    if (::access(path, R_OK) != 0) GTEST_SKIP() << path << " is not installed";
    for (int n : kSizes) {
      Font font(path, n);
      ASSERT_TRUE(font.error().empty()) << font.error();
      for (char32_t c : kThinStrokes) {
        SCOPED_TRACE(::testing::Message()
                     << path << " " << n << " U+" << std::hex << static_cast<unsigned>(c));
        const double outline = font.OutlineDots(c);
        ASSERT_GT(outline, 0);
        EXPECT_GE(font.Draw(c).Dots(), 0.7 * outline);
      }
    }
  }
}

TEST(GlyphStrokes, EachStrokeKeepsItsShape) {
  for (const char* path : {kZenHei, kSong}) {
    if (::access(path, R_OK) != 0) GTEST_SKIP() << path << " is not installed";
    for (int n : kSizes) {
      SCOPED_TRACE(::testing::Message() << path << " " << n);
      Font font(path, n);
      ASSERT_TRUE(font.error().empty()) << font.error();
      // 「 keeps its stem, 豆 its four horizontals, 产 its three, 三 its three.
      EXPECT_GE(font.Draw(0x300C).LongestColumnRun(), n / 3) << "「";
      EXPECT_GE(font.Draw(0x8C46).RunsDown(n / 2), 4) << "豆";
      EXPECT_GE(font.Draw(0x4EA7).MostRunsDown(), 3) << "产";
      EXPECT_EQ(font.Draw(0x4E09).RunsDown(n / 2), 3) << "三";
    }
  }
}

TEST(GlyphStrokes, BoxDrawingLinesRunFromEdgeToEdge) {
  for (const char* path : {kZenHei, kSong}) {
    if (::access(path, R_OK) != 0) GTEST_SKIP() << path << " is not installed";
    for (int n : kSizes) {
      SCOPED_TRACE(::testing::Message() << path << " " << n);
      Font font(path, n);
      ASSERT_TRUE(font.error().empty()) << font.error();
      EXPECT_TRUE(font.Draw(0x2500).RowAcross()) << "─";
      EXPECT_TRUE(font.Draw(0x2502).ColumnDown()) << "│";
      const Glyph cross = font.Draw(0x253C);
      EXPECT_TRUE(cross.RowAcross() && cross.ColumnDown()) << "┼";
      // ═ both its lines, each across; ┄ a dashed line whose ends reach the edges.
      // (At 16 dots, the browser's size, two lines 1.6 dots apart merge.)
      if (font.Has(0x2550) && n >= 24) {
        const Glyph doubled = font.Draw(0x2550);
        EXPECT_EQ(doubled.RunsDown(0), 2) << "═";
        EXPECT_EQ(doubled.RunsDown(n - 1), 2) << "═";
      }
      const Glyph dashes = font.Draw(0x2504);
      EXPECT_GE(dashes.Dots(), n / 2) << "┄";
      int row = 0;
      while (row < n && dashes.RunsAlong(row) == 0) ++row;
      ASSERT_LT(row, n) << "┄";
      EXPECT_TRUE(dashes.At(0, row) || dashes.At(0, row + 1)) << "┄";
      EXPECT_GE(dashes.RunsAlong(row), 3) << "┄";
    }
  }
}

}  // namespace
}  // namespace tv::mkcclib
