// Compressed glyph downloads print the same pages: jobs printed by the
// built tolvane with and without COMPRESS are drawn by an independent
// PCL interpreter (gpcl6) into 1-bit page images, which must be identical
// dot for dot. Skipped when the interpreter is not there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_files.h"
#include "tools/pcl2png/pcl_decoder.h"

namespace {

namespace fs = std::filesystem;
using tvtest::ReadFile;
using tvtest::WriteFile;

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
  fs::create_directories(dir);
  const std::string command = std::string("'") + GPCL6 +
                              "' -dNOPAUSE -dBATCH -dQUIET -sDEVICE=pbmraw -r300 '-sOutputFile=" +
                              (dir / "page-%03d.pbm").string() + "' '" + pcl.string() +
                              "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::string> pages;
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%03d.pbm", n);
    if (!fs::exists(dir / name)) return pages;
    pages.push_back(ReadFile(dir / name));
  }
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
  void SetUp() override {
    if (access(GPCL6, X_OK) != 0) GTEST_SKIP() << "no PCL interpreter at " << GPCL6;
  }

  // Prints `job` with and without COMPRESS and checks both draw the same
  // pages; returns the decoded compressed job.
  pcl2png::PclDecoder Check(const Job& job, const std::string& font, int glyph_size) {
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
    pcl2png::PclDecoder plain, packed;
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

  tvtest::ScratchDir scratch_{"tv_render"};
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

}  // namespace
