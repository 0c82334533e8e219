// Test support: a small BDF font written by the tests, a temporary
// directory, and reading records back from a built font file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tv::mkcclib::testing {

// A bitmap font of `size` x `size` dots (ascent 3/4, descent 1/4 of the
// size) in the Unicode encoding with these glyphs:
//   国 U+56FD  a frame filling the whole square, so that the square of the
//              ideographs is the font's whole cell and every glyph lands
//              exactly where the font puts it;
//   啊 U+554A  the whole square, dot (x, y) black when TestDot(x, y);
//   。 U+3002  a 4 x 4 ring sitting on the baseline, 2 dots from the left;
//   · U+00B7   2 x 2 dots with half an ideograph's advance (GB2312 maps
//              its middle dot to U+30FB, which the font lacks);
//   ， U+FF0C  3 x 5 dots that reach 2 dots below the square;
//   A U+0041   a 1-dot glyph, not a GB2312 character.
// With `gb_encoding` the font is in the GB2312.1980 encoding instead (the
// glyphs found by their GB codes less 0x8080; no A).
std::string TestBdf(int size, bool gb_encoding = false);
inline constexpr int kTestBdfGb2312Glyphs = 5;

bool TestDot(int x, int y);

// A bitmap font of `size` x `size` dots without Chinese: A and é.
std::string LatinBdf(int size);

// A bitmap font of `size` x `size` dots with 国 (the frame above), 豈
// U+8C48 (the dots of 啊 above) but not its compatibility ideograph U+F900,
// and two glyphs without a dot: 丁 U+4E01 and the ideographic space U+3000.
std::string BlanksBdf(int size);

// A bitmap font of `size` x `size` dots whose glyphs are larger than the
// square: 国 a frame filling the square (which fixes the placement), 〓
// U+3013 a frame of (size + 4) x (size + 4) dots, and ─ U+2500 a line of
// size + 4 dots across.
std::string OversizeBdf(int size);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  // Names of the files in the directory, sorted.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);

// A font collection of one face for each of `names`, each the TrueType or
// OpenType font `font` (whose tables they share) under that family name
// ("" keeps the font's own); empty when `font` is no such font.
std::string MakeCollection(const std::string& font, const std::vector<std::string>& names);

// Dot (x, y) of a record, x from the left, y from the top.
bool DotAt(const uint8_t* record, int size, int x, int y);

// The box of a record's black dots, inclusive; empty when it has none.
struct InkBox {
  bool empty = true;
  int left = 0, top = 0, right = 0, bottom = 0;
};
InkBox InkOf(const uint8_t* record, int size);

}  // namespace tv::mkcclib::testing
