// Measures how faithfully mkcclib's glyphs follow their outlines. For each
// character it draws the glyph as mkcclib does (or takes its record from a
// Unicode font file) and compares it with the outline rendered unhinted in
// black and white on the grid of a 600-dpi page (96 dots to the square; a
// 24-dot glyph prints each dot as 4 x 4 of them):
//   agreement  the glyph's dots against the outline where the renderer put
//              it, at the scale it was drawn at, as the page prints them:
//              intersection over union on the whole square;
//   stretched  the glyph's ink box and the outline's ink box brought to the
//              same size, intersection over union (a dot more at a stroke's
//              end widens the box and shifts every stroke against the
//              outline's, so this understates thin strokes' agreement);
//   ink        the glyph's black dots against the outline's area at the
//              glyph's scale (a glyph that lost a stroke falls well below 1).
// Prints the mean and the worst of both, the glyphs under 70 % of the
// outline's ink, and the worst few.
//
//   glyph_quality [--hinting] [--file FONTFILE] [--text FILE --top N]
//                 [--symbols] FONT SIZE
//
// --text takes the N most frequent CJK ideographs of a UTF-8 text (400 by
// default); --symbols adds CJK punctuation, full-width forms and box
// drawing. Without either, both.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/font_format/glyph_record.h"
#include "common/font_format/unicode_font.h"
#include "tools/mkcclib/glyph_renderer.h"

namespace {

// The outline is compared on the grid of a 600-dpi page, where a glyph's
// square is 96 dots: a 24-dot glyph's dot is 4 x 4 of them.
constexpr int kPageDots = 96;
int fine = 4;  // kPageDots / the glyph size

struct Bitmap {
  int w = 0, h = 0;
  std::vector<uint8_t> on;
  bool At(int x, int y) const { return on[static_cast<size_t>(y) * w + x] != 0; }
};

// The ink box of a bitmap, cut out; empty when it has no ink.
Bitmap Crop(const Bitmap& b) {
  int x0 = b.w, x1 = -1, y0 = b.h, y1 = -1;
  for (int y = 0; y < b.h; ++y) {
    for (int x = 0; x < b.w; ++x) {
      if (!b.At(x, y)) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  Bitmap c;
  if (x1 < 0) return c;
  c.w = x1 - x0 + 1;
  c.h = y1 - y0 + 1;
  c.on.resize(static_cast<size_t>(c.w) * c.h);
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) c.on[static_cast<size_t>(y) * c.w + x] = b.At(x0 + x, y0 + y);
  }
  return c;
}

// The outline, unhinted, at `ppem` pixels per em, black where half covered;
// `area` gets its covered area in pixels.
Bitmap Outline(FT_Face face, FT_UInt index, double ppem, double* area) {
  Bitmap b;
  *area = 0;
  FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(ppem * 64), 0, 72, 72);
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return b;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return b;
  const FT_Bitmap& s = face->glyph->bitmap;
  b.w = static_cast<int>(s.width);
  b.h = static_cast<int>(s.rows);
  b.on.resize(static_cast<size_t>(b.w) * b.h);
  for (int y = 0; y < b.h; ++y) {
    for (int x = 0; x < b.w; ++x) {
      const uint8_t v = s.buffer[y * s.pitch + x];
      *area += v / 255.0;
      b.on[static_cast<size_t>(y) * b.w + x] = v >= 128;
    }
  }
  return b;
}

// The outline as it lies in the record of an `n`-dot glyph placed at
// `place`, on the grid `k` times as fine (the 600-dpi page's): rendered
// unhinted at `k` times the size, its origin `k` times as far from the
// record's corner, black where half covered. The grid of the glyph's dots
// is the page's, so nothing is stretched or moved to match.
Bitmap OutlineInPlace(FT_Face face, FT_UInt index, const tv::mkcclib::OutlinePlacement& place,
                      int n, int k) {
  Bitmap b;
  b.w = b.h = n * k;
  b.on.assign(static_cast<size_t>(b.w) * b.h, 0);
  FT_Set_Char_Size(face, place.size_26_6 * k, place.size_26_6 * k, 72, 72);
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    return b;
  }
  FT_Outline* outline = &face->glyph->outline;
  // The bitmap's origin is its bottom left corner.
  FT_Outline_Translate(outline, 64L * k * place.origin_x, 64L * (b.h - k * place.origin_y));
  std::vector<uint8_t> grey(b.on.size(), 0);
  FT_Bitmap target;
  FT_Bitmap_Init(&target);
  target.rows = static_cast<unsigned>(b.h);
  target.width = static_cast<unsigned>(b.w);
  target.pitch = b.w;
  target.buffer = grey.data();
  target.num_grays = 256;
  target.pixel_mode = FT_PIXEL_MODE_GRAY;
  if (FT_Outline_Get_Bitmap(face->glyph->library, outline, &target) != 0) return b;
  for (size_t i = 0; i < grey.size(); ++i) b.on[i] = grey[i] >= 128;
  return b;
}

// Intersection over union of the record's dots, each `k` x `k`, and the
// outline in place (both the whole square).
double AgreementInPlace(const Bitmap& glyph, const Bitmap& outline, int k) {
  long both = 0, either = 0;
  for (int y = 0; y < outline.h; ++y) {
    for (int x = 0; x < outline.w; ++x) {
      const bool a = glyph.At(x / k, y / k);
      const bool b = outline.At(x, y);
      both += a && b;
      either += a || b;
    }
  }
  return either ? static_cast<double>(both) / either : 0;
}

// Intersection over union of `glyph` (each dot `k` x `k`) and `fine`
// stretched over the same box.
double Agreement(const Bitmap& glyph, const Bitmap& fine, int k) {
  if (glyph.on.empty() || fine.on.empty()) return 0;
  const int w = glyph.w * k, h = glyph.h * k;
  long both = 0, either = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool a = glyph.At(x / k, y / k);
      const bool b =
          fine.At(std::min(fine.w - 1, x * fine.w / w), std::min(fine.h - 1, y * fine.h / h));
      both += a && b;
      either += a || b;
    }
  }
  return either ? static_cast<double>(both) / either : 0;
}

void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8(char32_t c) {
  std::string s;
  AppendUtf8(&s, c);
  return s;
}

// The `top` most frequent ideographs of a UTF-8 text.
std::vector<char32_t> FrequentIdeographs(const std::string& path, int top) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  std::map<char32_t, long> count;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + n > s.size()) break;
    char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
    for (int k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (c >= 0x4E00 && c <= 0x9FFF) ++count[c];
    i += n;
  }
  std::vector<std::pair<long, char32_t>> by_count;
  for (auto [c, n] : count) by_count.push_back({-n, c});
  std::sort(by_count.begin(), by_count.end());
  std::vector<char32_t> result;
  for (size_t i = 0; i < by_count.size() && static_cast<int>(i) < top; ++i) {
    result.push_back(by_count[i].second);
  }
  return result;
}

std::vector<char32_t> Symbols() {
  std::vector<char32_t> result;
  for (char32_t c = 0x3001; c <= 0x303F; ++c) result.push_back(c);
  for (char32_t c = 0xFF01; c <= 0xFF5E; ++c) result.push_back(c);
  for (char32_t c = 0x2500; c <= 0x257F; ++c) result.push_back(c);
  for (char32_t c : {0xFFE0, 0xFFE1, 0xFFE3, 0xFFE5}) result.push_back(c);
  return result;
}

int Usage() {
  std::fprintf(stderr,
               "usage: glyph_quality [--hinting] [--file FONTFILE] [--text FILE --top N] "
               "[--symbols] FONT SIZE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  tv::mkcclib::RenderOptions options;
  std::string text_path, file_path;
  int top = 400;
  bool symbols = false;
  std::string show;  // characters whose glyphs are printed as pictures
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--hinting") {
      options.hinting = true;
    } else if (a == "--symbols") {
      symbols = true;
    } else if (a == "--show" && i + 1 < argc) {
      show = argv[++i];
    } else if ((a == "--text" || a == "--top" || a == "--file") && i + 1 < argc) {
      if (a == "--text") text_path = argv[++i];
      if (a == "--top") top = std::atoi(argv[++i]);
      if (a == "--file") file_path = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      operands.push_back(a);
    }
  }
  if (operands.size() != 2) return Usage();
  const std::string font_path = operands[0];
  options.size = std::atoi(operands[1].c_str());
  if (text_path.empty() && !symbols) {
    text_path = "/usr/share/games/fortunes/tang300.u8";
    symbols = true;
  }
  std::vector<char32_t> chars;
  if (!text_path.empty()) chars = FrequentIdeographs(text_path, top);
  if (symbols) {
    std::vector<char32_t> more = Symbols();
    chars.insert(chars.end(), more.begin(), more.end());
  }

  auto renderer = tv::mkcclib::GlyphRenderer::Open(font_path, options);
  if (!renderer) {
    std::fprintf(stderr, "glyph_quality: %s\n", renderer.error().c_str());
    return 1;
  }
  const double ppem = (*renderer)->PixelsPerEm();
  if (ppem <= 0) {
    std::fprintf(stderr, "glyph_quality: the font's bitmaps are used at this size\n");
    return 1;
  }
  std::string file_bytes;
  std::optional<tv::font_format::UnicodeFontIndex> file;
  if (!file_path.empty()) {
    std::ifstream in(file_path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    file_bytes = s.str();
    auto parsed = tv::font_format::UnicodeFontIndex::Parse(
        {reinterpret_cast<const uint8_t*>(file_bytes.data()), file_bytes.size()},
        static_cast<int64_t>(file_bytes.size()));
    if (!parsed) {
      std::fprintf(stderr, "glyph_quality: %s: %s\n", file_path.c_str(), parsed.error().c_str());
      return 1;
    }
    file = std::move(*parsed);
    if (file->glyph_size() != options.size) {
      std::fprintf(stderr, "glyph_quality: %s has glyphs of %d dots\n", file_path.c_str(),
                   file->glyph_size());
      return 1;
    }
  }

  FT_Library library;
  FT_Face face;
  FT_Init_FreeType(&library);
  if (FT_New_Face(library, font_path.c_str(), (*renderer)->FaceIndex(), &face) != 0) return 1;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);

  const int n = options.size;
  fine = std::max(1, kPageDots / n);
  std::vector<uint8_t> record(tv::font_format::RecordBytes(n));
  std::vector<uint8_t> drawn(tv::font_format::RecordBytes(n));
  struct Result {
    char32_t c;
    double stretched, ink;
    std::optional<double> in_place;  // when the glyph's place is known
  };
  std::vector<Result> results;
  int empty = 0;
  for (char32_t c : chars) {
    const FT_UInt index = FT_Get_Char_Index(face, c);
    // Lines that are cut at the square's edges, or carried out to them, are
    // no copy of their outline's box.
    if (index == 0 || tv::mkcclib::JoinsItsNeighbours(c)) continue;
    double area = 0;
    const Bitmap fine_outline = Crop(Outline(face, index, ppem * fine, &area));
    if (fine_outline.on.empty()) continue;  // blank in the font
    // Drawn in any case for its place in the square, which a file's record
    // shares: the file was built by the same renderer.
    if (!(*renderer)->Draw(std::nullopt, c, drawn.data())) continue;
    const std::optional<tv::mkcclib::OutlinePlacement> place = (*renderer)->LastPlacement();
    if (file) {
      const std::optional<uint32_t> i = file->RecordIndex(c);
      if (!i || !tv::font_format::UnpackRecord(
                    {reinterpret_cast<const uint8_t*>(file_bytes.data()) + file->RecordPosition(*i),
                     static_cast<size_t>(file->StoredBytes(*i))},
                    n, record.data())) {
        ++empty;
        results.push_back({c, 0, 0, 0.0});
        continue;
      }
    } else {
      record = drawn;
    }
    Bitmap glyph;
    glyph.w = glyph.h = n;
    glyph.on.resize(static_cast<size_t>(n) * n);
    long dots = 0;
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        glyph.on[static_cast<size_t>(y) * n + x] = tv::font_format::DotAt(record.data(), n, x, y);
        dots += glyph.on[static_cast<size_t>(y) * n + x];
      }
    }
    const double outline_dots = area / (fine * fine);
    Result r{c, Agreement(Crop(glyph), fine_outline, fine),
             outline_dots > 0 ? dots / outline_dots : 0, std::nullopt};
    if (place) {
      r.in_place = AgreementInPlace(glyph, OutlineInPlace(face, index, *place, n, fine), fine);
    }
    results.push_back(r);
    if (show.find(Utf8(c)) != std::string::npos) {
      const Bitmap cropped = Crop(glyph);
      std::printf(
          "%s in place %.3f stretched %.3f ink %.3f, glyph box %d x %d, outline box %d x %d\n",
          Utf8(c).c_str(), r.in_place.value_or(-1), r.stretched, r.ink, cropped.w, cropped.h,
          fine_outline.w, fine_outline.h);
      for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) std::putchar(glyph.At(x, y) ? '#' : '.');
        std::putchar('\n');
      }
    }
  }
  if (results.empty()) {
    std::fprintf(stderr, "glyph_quality: no glyphs to measure\n");
    return 1;
  }
  double sum_p = 0, sum_s = 0, sum_i = 0;
  int placed = 0, under = 0;
  const Result* worst_p = nullptr;
  for (const Result& r : results) {
    sum_s += r.stretched;
    sum_i += r.ink;
    under += r.ink < 0.7;
    if (r.in_place) {
      ++placed;
      sum_p += *r.in_place;
      if (!worst_p || *r.in_place < *worst_p->in_place) worst_p = &r;
    }
  }
  auto worst = results;
  std::printf("%s, %d dots%s: %zu glyphs\n", (*renderer)->Description().c_str(), n,
              file ? (", records of " + file_path).c_str() : "", results.size());
  if (worst_p) {
    std::printf("agreement  mean %.3f  worst %.3f (%s)  in place, %d glyphs\n", sum_p / placed,
                *worst_p->in_place, Utf8(worst_p->c).c_str(), placed);
  }
  std::sort(worst.begin(), worst.end(),
            [](const Result& a, const Result& b) { return a.stretched < b.stretched; });
  std::printf("stretched  mean %.3f  worst %.3f (%s)  ink boxes brought to one size\n",
              sum_s / results.size(), worst[0].stretched, Utf8(worst[0].c).c_str());
  std::sort(worst.begin(), worst.end(),
            [](const Result& a, const Result& b) { return a.ink < b.ink; });
  std::printf("ink        mean %.3f  worst %.3f (%s)  under 70%%: %d", sum_i / results.size(),
              worst[0].ink, Utf8(worst[0].c).c_str(), under);
  if (file) std::printf("  (%d not in the file)", empty);
  std::printf("\nleast ink:");
  for (size_t i = 0; i < worst.size() && i < 12; ++i) {
    std::printf(" %s %.2f", Utf8(worst[i].c).c_str(), worst[i].ink);
  }
  std::printf("\n");
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return 0;
}
