// Writes the fixtures of the golden-output test into a directory: synthetic
// font files (every glyph draws its own code) and documents drawn from a
// fixed seed, so that the same bytes come out on every machine.
//
//   golden_fixtures DIR
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/synthetic_font.h"

namespace {

// A small linear congruential generator: the same numbers everywhere.
class Draw {
 public:
  explicit Draw(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 8) & 0xFFFFFF;
  }
  // 0..n-1, small numbers far more often than large ones.
  uint32_t Skewed(uint32_t n) {
    const double u = Next() / double(0x1000000);
    return static_cast<uint32_t>(n * u * u * u) % n;
  }
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  uint32_t state_;
};

// GB2312 level-1 characters (rows 16..55) in a skewed mix, with
// punctuation, a little ASCII, paragraphs, and now and then a code of rows
// 10..15 or a form feed.
std::string GbDocument(uint32_t seed, int lines) {
  Draw d(seed);
  std::string text;
  for (int line = 0; line < lines; ++line) {
    const uint32_t kind = d.Below(20);
    if (kind == 0) {
      text += "\r\n";
      continue;
    }
    if (kind == 1) text += "\f";
    const int width = 20 + static_cast<int>(d.Below(64));
    int used = 0;
    while (used + 2 <= width) {
      const uint32_t what = d.Below(40);
      if (what == 0 && used + 6 <= width) {
        text += "ASCII ";
        used += 6;
      } else if (what == 1) {
        text += "\xA1\xA3";  // 。
        used += 2;
      } else if (what == 2) {
        text += "\xA3\xAC";  // ，
        used += 2;
      } else if (what == 3) {
        text += static_cast<char>(0xAA + d.Below(6));  // rows 10..15
        text += static_cast<char>(0xA1 + d.Below(94));
        used += 2;
      } else {
        const uint32_t k = d.Skewed(3755);
        text += static_cast<char>(0xB0 + k / 94);
        text += static_cast<char>(0xA1 + k % 94);
        used += 2;
      }
    }
    text += "\r\n";
  }
  return text;
}

// The same kind of text in HZ: Chinese between ~{ and ~}, ~~ for a tilde.
std::string HzDocument(uint32_t seed, int lines) {
  Draw d(seed);
  std::string text;
  for (int line = 0; line < lines; ++line) {
    text += "Line ~~" + std::to_string(line) + " ";
    const int runs = 1 + static_cast<int>(d.Below(4));
    for (int r = 0; r < runs; ++r) {
      text += "~{";
      const int n = 1 + static_cast<int>(d.Below(10));
      for (int i = 0; i < n; ++i) {
        const uint32_t k = d.Skewed(3755);
        text += static_cast<char>(0x30 + k / 94);
        text += static_cast<char>(0x21 + k % 94);
      }
      text += "~} ";
    }
    text += d.Below(8) == 0 ? "~\r\n" : "\r\n";
  }
  return text;
}

// BIG5 characters of the common range (lead bytes 0xA4..0xC6), both trail
// ranges, with ASCII and line ends.
std::string Big5Document(uint32_t seed, int lines) {
  Draw d(seed);
  std::string text;
  for (int line = 0; line < lines; ++line) {
    const int n = 5 + static_cast<int>(d.Below(36));
    for (int i = 0; i < n; ++i) {
      if (d.Below(25) == 0) {
        text += "ab ";
        continue;
      }
      text += static_cast<char>(0xA4 + d.Skewed(0xC6 - 0xA4 + 1));
      const uint32_t t = d.Below(157);
      text += static_cast<char>(t < 63 ? 0x40 + t : 0xA1 + (t - 63));
    }
    text += "\r\n";
  }
  return text;
}

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: golden_fixtures DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool ok = Write(dir + "/SYN24.FNT", tv::test::SyntheticFontFile(24, false)) &&
                  Write(dir + "/SYN24S.FNT", tv::test::SyntheticFontFile(24, true)) &&
                  Write(dir + "/SYN48.FNT", tv::test::SyntheticFontFile(48, false, 32)) &&
                  Write(dir + "/LONG.GB", GbDocument(1, 1500)) &&
                  Write(dir + "/SHORT.GB", GbDocument(2, 120)) &&
                  Write(dir + "/LONG.HZ", HzDocument(3, 400)) &&
                  Write(dir + "/LONG.B5", Big5Document(4, 400));
  if (!ok) {
    std::fprintf(stderr, "golden_fixtures: can't write to %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
