// A round-trip property of the UTF-8 and GB18030 readers: random text of
// characters the font has, characters it lacks, zero-width characters,
// ASCII, TABs, line and page ends and invalid sequences goes through the
// built tolvane with a Unicode font file; the PCL it writes, decoded, must
// show on every page exactly the lines that a plain model of the layout
// expects, and every glyph it downloads must be the font's record of the
// character at that place. The valid characters are encoded by the C
// library's iconv, not by the code under test.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/font_format/glyph_record.h"
#include "common/font_format/unicode_font.h"
#include "tests/support/test_files.h"
#include "tools/pcl2png/pcl_decoder.h"

namespace {

using tv::test::ReadFile;
using tv::test::WriteFile;

constexpr int kLineWidth = 40;
constexpr int kPageSize = 12;
constexpr int kPageCodeLimit = 94;  // HPSOFT=1

std::string Encode(char32_t c, const char* encoding) {
  iconv_t cd = iconv_open(encoding, "UTF-32LE");
  char in_bytes[4] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8 & 0xFF),
                      static_cast<char>(c >> 16 & 0xFF), 0};
  char out_bytes[8];
  char* in = in_bytes;
  char* out = out_bytes;
  size_t in_left = 4, out_left = sizeof out_bytes;
  const size_t done = iconv(cd, &in, &in_left, &out, &out_left);
  iconv_close(cd);
  EXPECT_NE(done, static_cast<size_t>(-1)) << std::hex << static_cast<uint32_t>(c);
  return std::string(out_bytes, sizeof out_bytes - out_left);
}

// The font: glyphs of random dots seeded by the code point, and the id of
// each (the n-th glyph shows as the n-th code from A1A1 on in the decoded
// lines).
struct Font {
  std::vector<char32_t> points;  // sorted
  std::string file;
  std::map<tv::pcl2png::Glyph48, uint16_t> ids;

  uint16_t IdOf(char32_t c) const {
    const size_t n =
        static_cast<size_t>(std::lower_bound(points.begin(), points.end(), c) - points.begin());
    return static_cast<uint16_t>((0xA1 + n / 94) << 8 | (0xA1 + n % 94));
  }
};

Font MakeFont(std::vector<char32_t> points) {
  Font font;
  std::sort(points.begin(), points.end());
  font.points = points;
  const auto prologue = tv::font_format::UnicodeFontPrologue(24, points);
  EXPECT_TRUE(prologue);
  font.file.assign(prologue->begin(), prologue->end());
  for (char32_t c : points) {
    std::mt19937 rng(static_cast<unsigned>(c) * 7919u);
    tv::font_format::SmallGlyph small;
    for (auto& b : small) b = static_cast<uint8_t>(rng());
    font.file.append(reinterpret_cast<const char*>(small.data()), small.size());
    tv::font_format::LargeGlyph large;
    tv::font_format::StretchGlyph(small, large);
    tv::pcl2png::Glyph48 key;
    std::copy(large.begin(), large.end(), key.begin());
    font.ids[key] = font.IdOf(c);
  }
  return font;
}

// The layout model: lines of items, pages ended by FF, by their lines, or
// when their distinct glyphs reach the slot count.
class Model {
 public:
  void Ascii(char c) { Put(std::string(1, c)); }
  void Glyph(uint16_t id) {
    Put(std::string{static_cast<char>(id >> 8), static_cast<char>(id & 0xFF)});
    distinct_.insert(id);
    if (static_cast<int>(distinct_.size()) >= kPageCodeLimit) EndPage();
  }
  void Unknown() { Put("??"); }
  void Tab() {
    Open();
    const int n = std::min(8 - static_cast<int>(line().size()) % 8,
                           kLineWidth + 1 - static_cast<int>(line().size()));
    Put(std::string(static_cast<size_t>(n), ' '));
  }
  void LineFeed() {
    Open();
    NewLine();
  }
  void FormFeed() {
    Open();
    EndPage();
  }
  std::vector<std::vector<std::string>> Pages() {
    for (auto& page : pages_) {
      while (!page.empty() && page.back().empty()) page.pop_back();
    }
    if (pages_.empty()) pages_.emplace_back();
    return pages_;
  }

 private:
  std::string& line() { return pages_.back().back(); }
  void Open() {
    if (!open_) {
      pages_.emplace_back(1);
      distinct_.clear();
      open_ = true;
    }
  }
  void Put(const std::string& bytes) {
    Open();
    line() += bytes;
    if (static_cast<int>(line().size()) >= kLineWidth) NewLine();
  }
  void NewLine() {
    if (static_cast<int>(pages_.back().size()) == kPageSize) {
      EndPage();
    } else {
      pages_.back().emplace_back();
    }
  }
  void EndPage() { open_ = false; }

  std::vector<std::vector<std::string>> pages_;
  std::set<uint16_t> distinct_;
  bool open_ = false;
};

struct Case {
  std::string text;
  std::vector<std::vector<std::string>> expected;
};

Case RandomText(unsigned seed, const Font& font, const std::vector<char32_t>& missing,
                const char* encoding, const std::vector<std::string>& invalid, size_t items) {
  std::mt19937 rng(seed);
  const uint16_t white_square = font.IdOf(0x25A1);
  Case c;
  Model model;
  for (size_t i = 0; i < items; ++i) {
    const unsigned pick = rng() % 100;
    if (pick < 55) {
      const char32_t ch = font.points[rng() % font.points.size()];
      c.text += Encode(ch, encoding);
      model.Glyph(font.IdOf(ch));
    } else if (pick < 60) {
      c.text += Encode(missing[rng() % missing.size()], encoding);
      model.Glyph(white_square);
    } else if (pick < 62) {
      c.text += Encode(0x200B, encoding);  // zero-width space: nothing
    } else if (pick < 80) {
      const char a = static_cast<char>('!' + rng() % 94);
      c.text += a;
      model.Ascii(a);
    } else if (pick < 84) {
      c.text += ' ';
      model.Ascii(' ');
    } else if (pick < 87) {
      c.text += '\t';
      model.Tab();
    } else if (pick < 93) {
      c.text += (rng() % 2) ? "\r\n" : "\n";
      model.LineFeed();
    } else if (pick < 94) {
      c.text += '\f';
      model.FormFeed();
    } else {
      // An invalid sequence, then "!", which goes on no sequence of either
      // encoding, so that what follows cannot complete it.
      c.text += invalid[rng() % invalid.size()] + "!";
      model.Unknown();
      model.Ascii('!');
    }
  }
  c.expected = model.Pages();
  return c;
}

class UnicodeRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<char32_t> points = {0x25A1};
    std::mt19937 rng(17);
    // Ideographs (some of extension B), kana, hangul, Greek, Cyrillic.
    for (int i = 0; i < 300; ++i) points.push_back(0x4E00 + rng() % 0x5200);
    for (int i = 0; i < 20; ++i) points.push_back(0x20000 + rng() % 0xA000);
    for (char32_t c = 0x3041; c <= 0x3093; c += 3) points.push_back(c);
    for (int i = 0; i < 60; ++i) points.push_back(0xAC00 + rng() % 5000);
    for (char32_t c = 0x3B1; c <= 0x3C9; c += 2) points.push_back(c);
    for (char32_t c = 0x410; c <= 0x44F; c += 5) points.push_back(c);
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    font_ = MakeFont(points);
    // Hangul of the second half and emoji: not in the font, no stand-in.
    for (int i = 0; i < 40; ++i) missing_.push_back(0xC000 + rng() % 0x1000);
    missing_.push_back(0x1F600);
    WriteFile(dir_.File("FONTU.24"), font_.file);
    WriteFile(dir_.File("TOLVANE.CFG"),
              "OUTPUT=OUT.PCL\nGLIMRA=FONTU.24\nHPSOFT=1\nLINEWIDTH=" + std::to_string(kLineWidth) +
                  "\nPAGESIZE=" + std::to_string(kPageSize) + "\nPAGENUM=OFF\n");
  }

  void Check(const Case& c, const std::string& option) {
    WriteFile(dir_.File("IN.TXT"), c.text);
    const std::string run = "cd '" + dir_.path() + "' && '" + TOLVANE_BIN + "' " + option +
                            " IN.TXT </dev/null >console.txt 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << ReadFile(dir_.File("console.txt"));
    tv::pcl2png::PclDecoder decoder([&](const tv::pcl2png::Glyph48& g) -> std::optional<uint16_t> {
      const auto it = font_.ids.find(g);
      if (it == font_.ids.end()) return std::nullopt;
      return it->second;
    });
    decoder.Decode(ReadFile(dir_.File("OUT.PCL")));
    EXPECT_EQ(decoder.errors(), std::vector<std::string>{});
    std::vector<std::vector<std::string>> got;
    for (const auto& page : decoder.pages()) {
      std::vector<std::string> lines = page.lines;
      while (!lines.empty() && lines.back().empty()) lines.pop_back();
      got.push_back(lines);
    }
    EXPECT_EQ(got.size(), c.expected.size());
    for (size_t p = 0; p < got.size() && p < c.expected.size(); ++p) {
      ASSERT_EQ(got[p], c.expected[p]) << "page " << p + 1;
    }
  }

  tv::test::ScratchDir dir_{"tv_unicode_roundtrip"};
  Font font_;
  std::vector<char32_t> missing_;
};

TEST_F(UnicodeRoundTrip, Utf8TextPrintsAsTheModelLaysItOut) {
  const std::vector<std::string> invalid = {"\x80",         "\xFF",         "\xC0\xAF",
                                            "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                            "\xE4\xB8",     "\xF0\x9F\x98"};
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Check(RandomText(seed, font_, missing_, "UTF-8", invalid, 1500), "/eutf8");
  }
}

TEST_F(UnicodeRoundTrip, Gb18030TextPrintsAsTheModelLaysItOut) {
  // 80 is the euro sign, and a lead byte with a digit leaves the digit.
  const std::vector<std::string> invalid = {"\xFF", "\x81", "\x84\x31\xA5\x30"};
  for (unsigned seed = 11; seed <= 14; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Check(RandomText(seed, font_, missing_, "GB18030", invalid, 1500), "/eGB18030");
  }
}

}  // namespace
