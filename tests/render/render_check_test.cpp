// Compressed glyph downloads print the same pages: jobs printed by the
// built tolvane with and without COMPRESS are drawn by an independent
// PCL interpreter (gpcl6) into 1-bit page images, which must be identical
// dot for dot; and UTF-8 text printed with a Unicode font file shows each
// character's own glyph.
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/font_format/glyph_record.h"
#include "common/font_format/unicode_font.h"
#include "tests/support/render.h"
#include "tests/support/synthetic_font.h"
#include "tests/support/test_files.h"
#include "tools/pcl2png/pcl_decoder.h"

namespace {

namespace fs = std::filesystem;
using tv::test::ReadFile;
using tv::test::WriteFile;

// A font file whose glyphs are strokes and boxes drawn from a seed of the
// code, as real glyphs are mostly runs of black and white; every seventh is
// noise, which no compression makes smaller.
std::string ShapesFont(int glyph_size) {
  const int row_bytes = glyph_size / 8;
  const size_t record = static_cast<size_t>(row_bytes * glyph_size);
  std::string file;
  file.reserve(record * 8178);
  for (int index = 0; index < 8178; ++index) {
    std::mt19937 rng(static_cast<unsigned>(index));
    std::vector<uint8_t> dots(record, 0);
    auto set = [&](int x, int y) {
      if (x >= 0 && x < glyph_size && y >= 0 && y < glyph_size)
        dots[static_cast<size_t>(y * row_bytes + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    };
    if (index % 7 == 3) {
      for (auto& b : dots) b = static_cast<uint8_t>(rng());
    } else {
      const int strokes = 2 + static_cast<int>(rng() % 6);
      for (int s = 0; s < strokes; ++s) {
        const int x0 = static_cast<int>(rng() % glyph_size),
                  y0 = static_cast<int>(rng() % glyph_size);
        const int len = 3 + static_cast<int>(rng() % glyph_size);
        const int thick = 1 + static_cast<int>(rng() % (glyph_size / 12));
        const int kind = static_cast<int>(rng() % 3);
        for (int t = 0; t < len; ++t) {
          for (int k = 0; k < thick; ++k) {
            if (kind == 0) set(x0 + t, y0 + k);      // across
            if (kind == 1) set(x0 + k, y0 + t);      // down
            if (kind == 2) set(x0 + t + k, y0 + t);  // slanted
          }
        }
      }
    }
    file.append(reinterpret_cast<const char*>(dots.data()), dots.size());
  }
  return file;
}

// Random GB text: level-1 characters with a skew toward the first ones,
// ASCII words, line ends, now and then a byte pair outside GB2312, an HZ
// escape, a form feed.
std::string RandomDocument(unsigned seed, size_t bytes) {
  std::mt19937 rng(seed);
  std::string text;
  while (text.size() < bytes) {
    const unsigned pick = rng() % 100;
    if (pick < 70) {
      const unsigned n =
          std::min(3755u, 1 + static_cast<unsigned>(std::exponential_distribution<>(0.004)(rng)));
      text += static_cast<char>(0xB0 + (n - 1) / 94);
      text += static_cast<char>(0xA1 + (n - 1) % 94);
    } else if (pick < 85) {
      text += "word ";
    } else if (pick < 95) {
      text += "\r\n";
    } else if (pick < 97) {
      text += static_cast<char>(0x80 + rng() % 0x80);
      text += static_cast<char>(rng() % 0x100);
    } else if (pick < 99) {
      text += "~{0#5B~}";
    } else {
      text += "\f";
    }
  }
  return text;
}

// The pages gpcl6 draws of a PCL file, as PBM images.
std::vector<std::string> Render(const fs::path& pcl, const fs::path& dir) {
  return tv::test::RenderPages(pcl.string(), dir.string());
}

// A page with at least one black dot: the header line, then the dots.
bool Inked(const std::string& pbm) {
  size_t at = 0;
  for (int fields = 0; fields < 3; ++fields) at = pbm.find_first_of(" \n", at) + 1;
  return pbm.find_first_not_of('\0', at) != std::string::npos;
}

struct Job {
  std::string name;
  std::string text;
  std::string config;  // lines added to TOLVANE.CFG
  std::string options;
};

class RenderCheck : public ::testing::Test {
 protected:
  void SetUp() override { TV_REQUIRE_GPCL6(); }

  // Prints `job` with and without COMPRESS and checks both draw the same
  // pages; returns the decoded compressed job.
  tv::pcl2png::PclDecoder Check(const Job& job, const std::string& font, int glyph_size) {
    SCOPED_TRACE(job.name);
    const fs::path dir = scratch_.path() + "/" + job.name;
    fs::create_directories(dir);
    WriteFile(dir / "FONT.BIN", font);
    WriteFile(dir / "JOB.TXT", job.text);
    const std::pair<const char*, const char*> forms[] = {{"PLAIN", "OFF"}, {"PACKED", "ON"}};
    for (const auto& [name, compress] : forms) {
      WriteFile(dir / "TOLVANE.CFG", std::string("OUTPUT=") + name + ".PCL\nGLIMRA=FONT.BIN\n" +
                                         "HZSIZE=" + std::to_string(glyph_size) + "\n" +
                                         job.config + "COMPRESS=" + compress + "\n");
      const std::string run = "cd '" + dir.string() + "' && '" + TOLVANE_BIN + "' " + job.options +
                              " JOB.TXT </dev/null >console.txt 2>&1";
      EXPECT_EQ(std::system(run.c_str()), 0) << ReadFile(dir / "console.txt");
    }
    tv::pcl2png::PclDecoder plain, packed;
    plain.Decode(ReadFile(dir / "PLAIN.PCL"));
    packed.Decode(ReadFile(dir / "PACKED.PCL"));
    EXPECT_EQ(packed.errors(), std::vector<std::string>{});
    EXPECT_EQ(plain.compressed_downloads(), 0);
    EXPECT_EQ(packed.downloads(), plain.downloads());
    EXPECT_GT(packed.compressed_downloads(), 0);

    const auto want = Render(dir / "PLAIN.PCL", dir / "plain");
    const auto got = Render(dir / "PACKED.PCL", dir / "packed");
    EXPECT_EQ(got.size(), want.size());
    EXPECT_FALSE(want.empty());
    for (size_t p = 0; p < want.size() && p < got.size(); ++p) {
      EXPECT_TRUE(Inked(want[p])) << "page " << p + 1;
      EXPECT_TRUE(got[p] == want[p]) << "page " << p + 1 << " differs";
    }
    return packed;
  }

  tv::test::ScratchDir scratch_{"tv_render"};
};

TEST_F(RenderCheck, SamplesPrintTheSamePagesCompressed) {
  const std::string font = ShapesFont(24);
  const fs::path samples = fs::path(SOURCE_DIR) / "samples";
  Check({"gb", ReadFile(samples / "gb-sample.gb"), "", ""}, font, 24);
  Check({"hz", ReadFile(samples / "hz-sample.hz"), "", ""}, font, 24);
  Check({"big5", ReadFile(samples / "big5-sample.b5"), "", "/5+"}, font, 24);
}

// A long skewed text that keeps one soft font's slots turning over, and
// random documents, with 24 x 24 glyphs doubled and with 48 x 48 ones.
TEST_F(RenderCheck, LongAndRandomDocumentsPrintTheSamePagesCompressed) {
  const std::string font24 = ShapesFont(24);
  const auto bench =
      Check({"bench", RandomDocument(1, 12000), "HPSOFT=1\nEVICTION=FARTHEST\n", ""}, font24, 24);
  // The noise glyphs went as bitmaps.
  EXPECT_LT(bench.compressed_downloads(), bench.downloads());
  for (unsigned seed = 2; seed < 5; ++seed) {
    Check({"random" + std::to_string(seed), RandomDocument(seed, 3000), "HPSOFT=2\n", ""}, font24,
          24);
  }
  Check({"large", RandomDocument(9, 4000), "", ""}, ShapesFont(48), 48);
}

// Real glyphs: the Tang poems of the benchmark in the free Song font,
// through one soft font. Skipped without Debian's fonts-arphic-gbsn00lp
// and fortunes-zh.
TEST_F(RenderCheck, ABenchDocumentInTheSongFontPrintsTheSamePagesCompressed) {
  const std::string song = "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf";
  const std::string poems = "/usr/share/games/fortunes/tang300";
  if (!fs::exists(song) || !fs::exists(poems)) GTEST_SKIP() << "no Song font or Tang poems";
  const std::string font = scratch_.path() + "/CCLIB.24";
  const std::string text = scratch_.path() + "/tang.gb";
  const std::string build = std::string("'") + MKCCLIB_BIN + "' -q -s 24 '" + song + "' '" + font +
                            "' && sed -e 's/\x1b\\[[0-9;]*m//g' '" + poems +
                            "' | head -n 400 | iconv -c -f UTF-8 -t GB2312 >'" + text + "'";
  ASSERT_EQ(std::system(build.c_str()), 0) << build;
  const auto printed = Check({"tang", ReadFile(text), "HPSOFT=1\n", ""}, ReadFile(font), 24);
  EXPECT_GT(printed.pages().size(), 3u);
}

// The left margin on paper: LEFTMARGIN=5 in the configuration file and /l5
// given between two jobs (after the first job has selected the 12-cpi ASCII
// font and the Chinese soft fonts) or before the first one must print the
// same pages, whichever font the job before ended in.
TEST_F(RenderCheck, LeftMarginIsTheSameWhereverItIsSet) {
  const fs::path dir = scratch_.path() + "/margin";
  fs::create_directories(dir);
  WriteFile(dir / "FONT.BIN", ShapesFont(24));
  // Chinese last on the line and the page: without page numbers the job
  // ends in a soft font, with them in the ASCII font.
  WriteFile(dir / "JOB.TXT", "ABC \xB0\xA1\xB0\xA2\r\n\xB0\xA3x\xB0\xA4\r\n");
  auto print = [&](const std::string& name, const std::string& config,
                   const std::string& arguments) {
    WriteFile(dir / "TOLVANE.CFG", "OUTPUT=" + name + ".PCL\nGLIMRA=FONT.BIN\n" + config);
    const std::string run = "cd '" + dir.string() + "' && '" + TOLVANE_BIN + "' " + arguments +
                            " </dev/null >console.txt 2>&1";
    EXPECT_EQ(std::system(run.c_str()), 0) << ReadFile(dir / "console.txt");
    return Render(dir / (name + ".PCL"), dir / name);
  };
  for (const std::string page_numbers : {"PAGENUM=ON\n", "PAGENUM=OFF\n"}) {
    SCOPED_TRACE(page_numbers);
    const auto set_up = print("CONFIG", page_numbers + "LEFTMARGIN=5\n", "JOB.TXT");
    const auto between = print("BETWEEN", page_numbers + "LEFTMARGIN=0\n", "JOB.TXT /l5 JOB.TXT");
    const auto before = print("BEFORE", page_numbers + "LEFTMARGIN=0\n", "/l5 JOB.TXT");
    ASSERT_EQ(set_up.size(), 1u);
    ASSERT_EQ(between.size(), 2u);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_TRUE(Inked(set_up[0]));
    EXPECT_FALSE(between[0] == set_up[0]);  // the first job at margin 0
    EXPECT_TRUE(between[1] == set_up[0]) << "/l5 between jobs prints another margin";
    EXPECT_TRUE(before[0] == set_up[0]) << "/l5 before the first job prints another margin";
  }
}

// Random GB text with spaces as text has them: indented lines, runs of
// every length between characters and words, spaces at a line's end.
std::string SpacedDocument(unsigned seed, size_t bytes) {
  std::mt19937 rng(seed);
  const std::string plain = RandomDocument(seed, bytes);
  std::string text;
  const int runs[] = {1, 1, 2, 3, 4, 6, 7, 8, 9, 12, 27, 40};
  for (size_t i = 0; i < plain.size(); ++i) {
    const char c = plain[i];
    if (c == '\r' && rng() % 3 == 0) text.append(1 + rng() % 9, ' ');  // at the line's end
    text += c;
    if (c == '\n' && rng() % 2 == 0) text += "    ";
    // Between two characters (never inside one).
    if (static_cast<uint8_t>(c) >= 0xA1 && (text.size() % 2 == 0) && rng() % 11 == 0 &&
        i + 1 < plain.size() && static_cast<uint8_t>(plain[i + 1]) >= 0xA1) {
      text += plain[++i];
      text.append(static_cast<size_t>(runs[rng() % std::size(runs)]), ' ');
    }
  }
  return text;
}

// A 96-dot Unicode font file of the GB2312 characters RandomDocument draws
// from, so that a job of it prints in 600-dpi soft fonts.
std::string FineFontOfRandomDocuments() {
  std::string gb;
  for (unsigned n = 0; n < 3755; ++n) {
    gb += static_cast<char>(0xB0 + n / 94);
    gb += static_cast<char>(0xA1 + n % 94);
  }
  iconv_t cd = iconv_open("UTF-32LE", "GB2312");
  std::string wide(gb.size() * 2, '\0');
  char* in = gb.data();
  size_t in_left = gb.size();
  char* at = wide.data();
  size_t out_left = wide.size();
  EXPECT_NE(iconv(cd, &in, &in_left, &at, &out_left), static_cast<size_t>(-1));
  iconv_close(cd);
  std::vector<char32_t> points(static_cast<size_t>(at - wide.data()) / 4);
  std::memcpy(points.data(), wide.data(), points.size() * 4);
  std::sort(points.begin(), points.end());
  return tv::test::FineUnicodeFontFile(
      points, [](char32_t c) { return tv::test::FineNoiseRecord(c, 3, 12); });
}

// EVICTION=FARTHEST prints its lines in the shifted form: two fonts in
// place and shifts between them, spaces in any font or as moves, line
// feeds that return the carriage. Its pages must be those of the default
// job, with the page number below or above the text, a header, two pages
// to a sheet, landscape and 600-dpi soft fonts, in a job where the slots
// turn over and spaces and ASCII words stand between the characters.
TEST_F(RenderCheck, ShiftedSoftFontsPrintTheDefaultJobsPages) {
  const fs::path dir = scratch_.path() + "/shifts";
  fs::create_directories(dir);
  WriteFile(dir / "FONT.BIN", ShapesFont(24));
  WriteFile(dir / "FONTU.96", FineFontOfRandomDocuments());
  WriteFile(dir / "JOB.TXT", SpacedDocument(7, 12000));
  auto print = [&](const std::string& name, const std::string& config) {
    WriteFile(dir / "TOLVANE.CFG", "OUTPUT=" + name + ".PCL\nHPSOFT=3\n" + config);
    const std::string run =
        "cd '" + dir.string() + "' && '" + TOLVANE_BIN + "' JOB.TXT </dev/null >console.txt 2>&1";
    EXPECT_EQ(std::system(run.c_str()), 0) << ReadFile(dir / "console.txt");
    const bool fine = config.find("FONTU.96") != std::string::npos;
    return tv::test::RenderPages((dir / (name + ".PCL")).string(), (dir / name).string(),
                                 fine ? 600 : 300);
  };
  const char* const kForms[] = {
      "GLIMRA=FONT.BIN\nPAGEPOS=2\n",
      "GLIMRA=FONT.BIN\nPAGEPOS=5\nCOMPRESS=ON\n",
      "GLIMRA=FONT.BIN\nHEADER=ON\nPAGENUM=OFF\n",
      "GLIMRA=FONT.BIN\nNUP=2\n",
      "GLIMRA=FONT.BIN\nORIENTATION=LANDSCAPE\n",
      "GLIMRA=FONTU.96\n",
      "GLIMRA=FONTU.96\nNUP=2\nORIENTATION=LANDSCAPE\n",
      // Lines longer than the paper is wide, which the printer wraps: their
      // spaces at the end and their runs of spaces that cross the edge.
      "GLIMRA=FONT.BIN\nLINEWIDTH=120\n",
      "GLIMRA=FONT.BIN\nNUP=2\nLINEWIDTH=160\n",
  };
  for (const std::string form : kForms) {
    SCOPED_TRACE(form);
    const auto queue = print("QUEUE", form);
    const auto farthest = print("FARTHEST", form + "EVICTION=FARTHEST\n");
    const std::string shifted = ReadFile(dir / "FARTHEST.PCL");
    // The 96-dot font file's jobs define 600-dpi soft fonts (the 68-byte
    // header).
    EXPECT_EQ(shifted.find("\x1b)s68W") != std::string::npos,
              form.find("FONTU.96") != std::string::npos);
    // Fonts of 188 characters (two for HPSOFT 3), a soft font in place as
    // the secondary font and a shift to it, the fonts' blanks, and moves
    // over runs of spaces (not at half size).
    EXPECT_NE(shifted.find("161E\x1b(s"), std::string::npos);
    EXPECT_EQ(shifted.find("\x1b*c3D"), std::string::npos);
    EXPECT_NE(shifted.find("\x1b)2X\x0e"), std::string::npos);
    EXPECT_EQ(shifted.find("\x1b&a+") != std::string::npos,
              form.find("NUP=2") == std::string::npos);
    EXPECT_NE(shifted.find("\x1b*c1d32E"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "QUEUE.PCL").find("\x1b)2X"), std::string::npos);
    ASSERT_GT(queue.size(), 2u);
    ASSERT_EQ(farthest.size(), queue.size());
    for (size_t p = 0; p < queue.size(); ++p) {
      EXPECT_TRUE(Inked(queue[p])) << "page " << p + 1;
      EXPECT_TRUE(farthest[p] == queue[p]) << "page " << p + 1 << " differs";
    }
  }
}

// "/g" between files only defines the ASCII font anew: the default job
// prints the next file's first ASCII text, with the ASCII font still
// selected, in the typeface before, and the new one from the next
// selection of the ASCII font on. The shifted form prints the same pages.
TEST_F(RenderCheck, ShiftedFormTakesANewAsciiTypefaceWhereTheDefaultJobDoes) {
  const fs::path dir = scratch_.path() + "/typeface";
  fs::create_directories(dir);
  WriteFile(dir / "FONT.BIN", ShapesFont(24));
  WriteFile(dir / "A.TXT", "abc \xB0\xA1 word\r\n");
  WriteFile(dir / "B.TXT", "word \xB0\xA2 word\r\n");
  auto print = [&](const std::string& name) {
    WriteFile(dir / "TOLVANE.CFG", "OUTPUT=" + name + ".PCL\nGLIMRA=FONT.BIN\nEVICTION=" + name);
    const std::string run = "cd '" + dir.string() + "' && '" + TOLVANE_BIN +
                            "' A.TXT /g+ B.TXT /g- A.TXT </dev/null >console.txt 2>&1";
    EXPECT_EQ(std::system(run.c_str()), 0) << ReadFile(dir / "console.txt");
    return Render(dir / (name + ".PCL"), dir / name);
  };
  const auto queue = print("QUEUE");
  const auto farthest = print("FARTHEST");
  ASSERT_EQ(queue.size(), 3u);
  ASSERT_EQ(farthest.size(), queue.size());
  EXPECT_FALSE(queue[0] == queue[2]);  // the typeface changed at the first word
  for (size_t p = 0; p < queue.size(); ++p) {
    EXPECT_TRUE(farthest[p] == queue[p]) << "page " << p + 1 << " differs";
  }
}

}  // namespace

namespace {

// A Unicode font file of the given code points whose 24 x 24 glyphs are
// random dots seeded by the code point: no two alike, so a cell that shows
// another character's glyph cannot pass for the right one.
std::string NoiseUnicodeFont(std::vector<char32_t> points) {
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  const auto prologue = tv::font_format::UnicodeFontPrologue(24, points);
  EXPECT_TRUE(prologue);
  std::string file(prologue->begin(), prologue->end());
  for (char32_t c : points) {
    std::mt19937 rng(static_cast<unsigned>(c));
    for (int i = 0; i < 72; ++i) file += static_cast<char>(rng() & 0xFF);
  }
  return file;
}

// As NoiseUnicodeFont with 96 x 96 glyphs, stored compressed; one glyph in
// three is strokes, which compress, the others noise, which does not.
std::string FineNoiseUnicodeFont(std::vector<char32_t> points) {
  return tv::test::FineUnicodeFontFile(
      std::move(points), [](char32_t c) { return tv::test::FineNoiseRecord(c, 3, 12); });
}

// The characters of UTF-8 text, decoded by the C library's iconv.
std::vector<char32_t> Utf32Of(const std::string& text) {
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  std::string out(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* at = out.data();
  size_t out_left = out.size();
  EXPECT_NE(iconv(cd, &in, &in_left, &at, &out_left), static_cast<size_t>(-1));
  iconv_close(cd);
  std::vector<char32_t> points((out.size() - out_left) / 4);
  std::memcpy(points.data(), out.data(), points.size() * 4);
  return points;
}

// Dot (x, y) of a 2550 x 3300 PBM page (5100 x 6600 at 600 dpi): after
// "P4", comment lines, the width and the height, one white-space byte,
// then the rows.
bool PageDot(const std::string& pbm, int x, int y, int width = 2550) {
  size_t at = 2;
  for (int numbers = 0; numbers < 2;) {
    at = pbm.find_first_not_of(" \t\r\n", at);
    if (at == std::string::npos) return false;
    if (pbm[at] == '#') {
      at = pbm.find('\n', at);
      continue;
    }
    at = pbm.find_first_of(" \t\r\n", at);
    ++numbers;
  }
  ++at;
  const size_t row_bytes = static_cast<size_t>(width + 7) / 8;
  const size_t byte = at + static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x / 8);
  return byte < pbm.size() && (static_cast<uint8_t>(pbm[byte]) & (0x80 >> (x % 8))) != 0;
}

// True when the page shows exactly the 24 x 24 `record`, doubled, as a
// 48 x 48 cell with its top left corner at (x, y).
bool CellShows(const std::string& pbm, int x, int y, const uint8_t* record) {
  for (int r = 0; r < 48; ++r) {
    for (int c = 0; c < 48; ++c) {
      if (PageDot(pbm, x + c, y + r) != tv::font_format::DotAt(record, 24, c / 2, r / 2)) {
        return false;
      }
    }
  }
  return true;
}

// A job with every soft-font header and character data command ("\e)s#W",
// "\e(s#W" and their bytes) left out.
std::string WithoutSoftFontData(const std::string& job) {
  std::string out;
  for (size_t at = 0; at < job.size();) {
    if (job.compare(at, 3, "\x1b)s") == 0 || job.compare(at, 3, "\x1b(s") == 0) {
      size_t end = at + 3;
      while (end < job.size() && std::isdigit(static_cast<unsigned char>(job[end]))) ++end;
      if (end < job.size() && end > at + 3 && job[end] == 'W') {
        at = end + 1 + std::stoul(job.substr(at + 3, end - at - 3));
        continue;
      }
    }
    out += job[at++];
  }
  return out;
}

// True when the 600-dpi page shows exactly the 96 x 96 `record` with its
// top left corner at (x, y).
bool FineCellShows(const std::string& pbm, int x, int y, const uint8_t* record) {
  for (int r = 0; r < 96; ++r) {
    for (int c = 0; c < 96; ++c) {
      if (PageDot(pbm, x + c, y + r, 5100) != tv::font_format::DotAt(record, 96, c, r)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// The UTF-8 sample (simplified and traditional Chinese, Japanese, Korean)
// printed with a Unicode font file and drawn by gpcl6: every Chinese cell
// on the page shows the font's glyph of the sample's next wide character.
TEST_F(RenderCheck, Utf8SampleWithAUnicodeFontPrintsEachCharactersOwnGlyph) {
  const std::string text = ReadFile(fs::path(SOURCE_DIR) / "samples" / "utf8-sample.txt");
  std::vector<char32_t> wide;
  for (char32_t c : Utf32Of(text)) {
    if (c >= 0x80) wide.push_back(c);
  }
  ASSERT_GT(wide.size(), 200u);
  std::vector<char32_t> points = wide;
  points.push_back(0x25A1);
  const std::string font = NoiseUnicodeFont(points);
  const auto index = tv::font_format::UnicodeFontIndex::Parse(
      {reinterpret_cast<const uint8_t*>(font.data()), font.size()},
      static_cast<int64_t>(font.size()));
  ASSERT_TRUE(index);

  const fs::path dir = scratch_.path() + "/utf8";
  fs::create_directories(dir);
  WriteFile(dir / "FONTU.24", font);
  WriteFile(dir / "TOLVANE.CFG", "OUTPUT=U.PCL\nGLIMRA=FONTU.24\n");
  const std::string run = "cd '" + dir.string() + "' && '" + TOLVANE_BIN + "' '" + SOURCE_DIR +
                          "/samples/utf8-sample.txt' </dev/null >console.txt 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0) << ReadFile(dir / "console.txt");
  EXPECT_NE(ReadFile(dir / "console.txt").find("as UTF-8 (1 pages"), std::string::npos)
      << ReadFile(dir / "console.txt");

  // Where each Chinese character was placed (the cursor, from our decoder),
  // and what gpcl6 drew there.
  tv::pcl2png::PclDecoder decoder;
  decoder.Decode(ReadFile(dir / "U.PCL"));
  ASSERT_EQ(decoder.pages().size(), 1u);
  const auto pages = Render(dir / "U.PCL", dir / "pages");
  ASSERT_EQ(pages.size(), 1u);
  std::vector<tv::pcl2png::PrintedMark> cells;
  for (const auto& mark : decoder.pages()[0].marks) {
    if (mark.chinese) cells.push_back(mark);
  }
  ASSERT_EQ(cells.size(), wide.size());
  const uint8_t* file = reinterpret_cast<const uint8_t*>(font.data());
  auto record_of = [&](char32_t c) { return file + index->RecordPosition(*index->RecordIndex(c)); };
  // Where the printer puts a glyph relative to the cursor that our decoder
  // follows: found once, from the first cell, on gpcl6's page (the glyph's
  // corner lies 4 dots right of the cursor and 36 above its baseline, the
  // logical page starts 75 dots in, and the top margin moves it down).
  int dx = -1, dy = -1;
  for (int y = 0; y < 400 && dx < 0; ++y) {
    for (int x = 0; x < 200 && dx < 0; ++x) {
      if (CellShows(pages[0], cells[0].x + x, cells[0].y - 36 + y, record_of(wide[0]))) {
        dx = x;
        dy = y - 36;
      }
    }
  }
  ASSERT_GE(dx, 0) << "the first character's glyph is not on the page";
  EXPECT_EQ(dx, 75 + 4);
  for (size_t i = 1; i < cells.size(); ++i) {
    EXPECT_TRUE(CellShows(pages[0], cells[i].x + dx, cells[i].y + dy, record_of(wide[i])))
        << "character " << i << " U+" << std::hex << static_cast<uint32_t>(wide[i]);
  }
}

// The UTF-8 sample printed with a 96-dot Unicode font file and drawn by
// gpcl6 at 600 dpi: every Chinese cell shows the font's record dot for dot,
// where the 300-dpi job puts its 48-dot cell, with COMPRESS on and off.
TEST_F(RenderCheck, NinetySixDotFontPrintsEachRecordAt600DpiWhereThe300DpiJobPutsIt) {
  const std::string text = ReadFile(fs::path(SOURCE_DIR) / "samples" / "utf8-sample.txt");
  std::vector<char32_t> wide;
  for (char32_t c : Utf32Of(text)) {
    if (c >= 0x80) wide.push_back(c);
  }
  std::vector<char32_t> points = wide;
  points.push_back(0x25A1);
  const std::string font = FineNoiseUnicodeFont(points);
  const auto index = tv::font_format::UnicodeFontIndex::Parse(
      {reinterpret_cast<const uint8_t*>(font.data()), font.size()},
      static_cast<int64_t>(font.size()));
  ASSERT_TRUE(index) << index.error();

  const fs::path dir = scratch_.path() + "/fine";
  fs::create_directories(dir);
  WriteFile(dir / "FONTU.96", font);
  WriteFile(dir / "FONTU.24", NoiseUnicodeFont(points));
  auto print = [&](const std::string& config) {
    WriteFile(dir / "TOLVANE.CFG", config);
    const std::string run = "cd '" + dir.string() + "' && '" + TOLVANE_BIN + "' '" + SOURCE_DIR +
                            "/samples/utf8-sample.txt' </dev/null >console.txt 2>&1";
    EXPECT_EQ(std::system(run.c_str()), 0) << ReadFile(dir / "console.txt");
  };
  print("OUTPUT=U300.PCL\nGLIMRA=FONTU.24\n");
  print("OUTPUT=U600.PCL\nGLIMRA=FONTU.96\n");
  print("OUTPUT=U600C.PCL\nGLIMRA=FONTU.96\nCOMPRESS=ON\n");
  print("OUTPUT=U300H.PCL\nGLIMRA=FONTU.96\nRESOLUTION=300\n");

  // The 300-dpi job's cells, as the first check finds them.
  tv::pcl2png::PclDecoder decoder;
  decoder.Decode(ReadFile(dir / "U300.PCL"));
  ASSERT_EQ(decoder.pages().size(), 1u);
  std::vector<tv::pcl2png::PrintedMark> cells;
  for (const auto& mark : decoder.pages()[0].marks) {
    if (mark.chinese) cells.push_back(mark);
  }
  ASSERT_EQ(cells.size(), wide.size());

  const uint8_t* file = reinterpret_cast<const uint8_t*>(font.data());
  auto record_of = [&](char32_t c) {
    std::vector<uint8_t> record(1152);
    const uint32_t i = *index->RecordIndex(c);
    EXPECT_TRUE(tv::font_format::UnpackRecord(
        {file + index->RecordPosition(i), static_cast<size_t>(index->StoredBytes(i))}, 96,
        record.data()));
    return record;
  };
  for (const char* job : {"U600.PCL", "U600C.PCL"}) {
    SCOPED_TRACE(job);
    const auto pages = tv::test::RenderPages((dir / job).string(),
                                             (dir / (std::string(job) + "-p")).string(), 600);
    ASSERT_EQ(pages.size(), 1u);
    // The first cell found near twice the place the 300-dpi cursor gives
    // (4 dots right of the cursor and 36 above its baseline, on a logical
    // page 75 dots in, moved down by the top margin).
    int dx = -1, dy = -1;
    const std::vector<uint8_t> first = record_of(wide[0]);
    for (int y = 0; y < 800 && dx < 0; ++y) {
      for (int x = 0; x < 400 && dx < 0; ++x) {
        if (FineCellShows(pages[0], 2 * cells[0].x + x, 2 * (cells[0].y - 36) + y, first.data())) {
          dx = x;
          dy = y;
        }
      }
    }
    ASSERT_GE(dx, 0) << "the first character's glyph is not on the page";
    EXPECT_EQ(dx, 2 * (75 + 4));
    // Each cell within a 600-dpi dot of twice the 300-dpi place (the
    // 300-dpi page rounds the half dots of 4.8 lines per inch).
    for (size_t i = 1; i < cells.size(); ++i) {
      const std::vector<uint8_t> record = record_of(wide[i]);
      bool found = false;
      for (int ey = -1; ey <= 1 && !found; ++ey) {
        for (int ex = -1; ex <= 1 && !found; ++ex) {
          found = FineCellShows(pages[0], 2 * cells[i].x + dx + ex, 2 * (cells[i].y - 36) + dy + ey,
                                record.data());
        }
      }
      EXPECT_TRUE(found) << "character " << i << " U+" << std::hex
                         << static_cast<uint32_t>(wide[i]);
    }
  }
  // But for the soft fonts' headers and characters, the 600-dpi job sends
  // what the 300-dpi one does: every line, selection and character code in
  // the same place. RESOLUTION=300 prints the 96-dot font in 300-dpi soft
  // fonts.
  const std::string job600 = ReadFile(dir / "U600.PCL");
  EXPECT_NE(job600.find("\x1b)s68W"), std::string::npos);
  EXPECT_EQ(WithoutSoftFontData(job600), WithoutSoftFontData(ReadFile(dir / "U300.PCL")));
  const std::string halved = ReadFile(dir / "U300H.PCL");
  EXPECT_EQ(halved.find("\x1b)s68W"), std::string::npos);
  EXPECT_NE(halved.find("\x1b)s26W"), std::string::npos);
  EXPECT_EQ(WithoutSoftFontData(halved), WithoutSoftFontData(ReadFile(dir / "U300.PCL")));
}

// A row of ─ is one unbroken line at either resolution: each glyph that
// reaches the edges of its square is carried out to meet its neighbours
// across the gap of the advance (4 dots at 600 dpi, 2 at 300), while a row
// of 一 keeps its gaps. Font files of 96 dots at 600 and at 300 dpi, of 24
// dots, Unicode and GB2312, with COMPRESS off and on.
TEST_F(RenderCheck, BoxDrawingLinesJoinAtEitherResolution) {
  // A square of `n` dots: ─ and 一 rows 46..49 (of 96) across it, □ a frame.
  auto square = [](char32_t c, int n) {
    std::vector<uint8_t> record(static_cast<size_t>(n * n / 8), 0);
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const bool line = y * 96 >= 46 * n && y * 96 < 50 * n;
        const bool frame =
            x == 10 * n / 96 || x == 85 * n / 96 || y == 10 * n / 96 || y == 85 * n / 96;
        if (c == 0x25A1 ? frame : line) {
          record[static_cast<size_t>(y * (n / 8) + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
      }
    }
    return record;
  };
  const std::vector<char32_t> points = {0x2500, 0x25A1, 0x4E00};
  auto unicode_font = [&](int n) {
    std::vector<int> stored;
    std::string records;
    for (char32_t c : points) {
      const std::vector<uint8_t> record = square(c, n);
      std::vector<uint8_t> packed(record.size());
      const size_t bytes = tv::font_format::PackRecord(record, n, packed.data());
      stored.push_back(static_cast<int>(bytes));
      records.append(reinterpret_cast<const char*>(packed.data()), bytes);
    }
    const auto prologue = tv::font_format::CompressedUnicodeFontPrologue(n, points, stored);
    EXPECT_TRUE(prologue) << prologue.error();
    return std::string(prologue->begin(), prologue->end()) + records;
  };
  // A GB2312 file of 24 dots: ─ at A9A4, 一 at D2BB.
  std::string gb_font(8178 * 72, '\0');
  for (auto [index, c] : {std::pair{8 * 94 + 3, char32_t{0x2500}}, {49 * 94 + 26, 0x4E00}}) {
    const std::vector<uint8_t> record = square(c, 24);
    gb_font.replace(static_cast<size_t>(index) * 72, 72,
                    reinterpret_cast<const char*>(record.data()), 72);
  }
  std::string utf8_text, gb_text;
  for (int i = 0; i < 8; ++i) utf8_text += "\xE2\x94\x80", gb_text += "\xA9\xA4";
  utf8_text += "\n", gb_text += "\r\n";
  for (int i = 0; i < 8; ++i) utf8_text += "\xE4\xB8\x80", gb_text += "\xD2\xBB";
  utf8_text += "\n", gb_text += "\r\n";

  struct Case {
    const char* name;
    std::string font, text, config;
    int dpi;  // of the render, and so of the soft fonts
  };
  const Case cases[] = {
      {"u96", unicode_font(96), utf8_text, "ENCODING=UTF8\n", 600},
      {"u96-300", unicode_font(96), utf8_text, "ENCODING=UTF8\nRESOLUTION=300\n", 300},
      {"u24", unicode_font(24), utf8_text, "ENCODING=UTF8\n", 300},
      {"gb24", gb_font, gb_text, "ENCODING=GB\n", 300},
  };
  for (const Case& c : cases) {
    for (const char* compress : {"OFF", "ON"}) {
      SCOPED_TRACE(std::string(c.name) + " COMPRESS=" + compress);
      const fs::path dir = scratch_.path() + "/join-" + c.name + "-" + compress;
      fs::create_directories(dir);
      WriteFile(dir / "FONT.BIN", c.font);
      WriteFile(dir / "LINES.TXT", c.text);
      WriteFile(dir / "TOLVANE.CFG", std::string("OUTPUT=L.PCL\nGLIMRA=FONT.BIN\n") + c.config +
                                         "COMPRESS=" + compress + "\n");
      const std::string run = "cd '" + dir.string() + "' && '" + TOLVANE_BIN +
                              "' LINES.TXT </dev/null >console.txt 2>&1";
      ASSERT_EQ(std::system(run.c_str()), 0) << ReadFile(dir / "console.txt");
      const auto pages =
          tv::test::RenderPages((dir / "L.PCL").string(), (dir / "p").string(), c.dpi);
      const int width = 2550 * c.dpi / 300, height = 3300 * c.dpi / 300;
      const int advance = c.dpi / 6;  // 100 dots at 600 dpi, 50 at 300
      ASSERT_EQ(pages.size(), 1u);
      // The runs of black dots along each inked row (the page-number line
      // below aside): the ─ row is one run of 8 advances, the 一 row eight.
      std::vector<std::vector<std::pair<int, int>>> lines;
      for (int y = 0; y < height * 9 / 10; ++y) {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < width; ++x) {
          if (!PageDot(pages[0], x, y, width)) continue;
          if (!runs.empty() && runs.back().second == x) {
            ++runs.back().second;
          } else {
            runs.push_back({x, x + 1});
          }
        }
        if (!runs.empty() && (lines.empty() || lines.back() != runs)) lines.push_back(runs);
      }
      ASSERT_EQ(lines.size(), 2u);
      ASSERT_EQ(lines[0].size(), 1u);
      EXPECT_EQ(lines[0][0].second - lines[0][0].first, 8 * advance);
      EXPECT_EQ(lines[1].size(), 8u);
      EXPECT_EQ(lines[1][0].first, lines[0][0].first + (advance - c.dpi / 300 * 48) / 2);
    }
  }
}
