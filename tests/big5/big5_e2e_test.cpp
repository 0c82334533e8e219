// End to end: the BIG5 sample printed by the built tolvane with "/5+",
// through a font whose every glyph draws its own code; the PCL decoded back
// to text gives the simplified form of the sample.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/synthetic_font.h"
#include "tests/support/test_files.h"
#include "tests/support/text_convert.h"

namespace {

namespace fs = std::filesystem;
using tv::test::ReadFile;
using tv::test::WriteFile;

// GB2312 bytes as UTF-8; "<bad>" where they do not convert.
std::string GbToUtf8(const std::string& gb) {
  return tv::test::ConvertText(gb, "GB2312", "UTF-8").value_or("<bad>" + gb);
}

// Runs the program in `dir` without a terminal; returns its exit code.
int RunTolvane(const fs::path& dir, const std::vector<std::string>& args) {
  tv::test::RunOptions options;
  options.dir = dir.string();
  options.stdout_file = (dir / "console.log").string();
  options.merge_stderr = true;
  return tv::test::RunProgram(TOLVANE_BIN, args, options);
}

class Big5PrintTest : public ::testing::Test {
 protected:
  Big5PrintTest() : dir_(scratch_.path()) {
    WriteFile(dir_ / "CCLIB.24", tv::test::SyntheticFontFile(24, false));
    WriteFile(dir_ / "TOLVANE.CFG", "OUTPUT=out.prn\n");
    fs::copy_file(SAMPLE_FILE, dir_ / "SAMPLE.B5");
  }

  // The printed pages as UTF-8 lines, trailing empty lines left out.
  std::vector<std::vector<std::string>> PrintedPages() {
    tv::pcl2png::PclDecoder decoder([](const tv::pcl2png::Glyph48& glyph) {
      return tv::test::IdentifySyntheticGlyph(glyph, 24, 0);
    });
    decoder.Decode(ReadFile(dir_ / "out.prn"));
    EXPECT_TRUE(decoder.errors().empty()) << decoder.errors().front();
    EXPECT_EQ(decoder.pending_line(), "");
    std::vector<std::vector<std::string>> pages;
    for (const tv::pcl2png::DecodedPage& page : decoder.pages()) {
      std::vector<std::string> lines;
      for (const std::string& line : page.lines) lines.push_back(GbToUtf8(line));
      while (!lines.empty() && lines.back().empty()) lines.pop_back();
      pages.push_back(lines);
    }
    return pages;
  }

  tv::test::ScratchDir scratch_{"tvbig5"};
  fs::path dir_;
};

TEST_F(Big5PrintTest, SamplePrintsAsSimplifiedText) {
  ASSERT_EQ(RunTolvane(dir_, {"/n-", "/5+", "sample.b5"}), 0) << ReadFile(dir_ / "console.log");
  const std::vector<std::vector<std::string>> expected = {{
      "BIG5 列印测试 (Sample 1)",
      "",
      "这是一份以繁体中文写成的短文，用来测试 BIG5 档案的列印。",
      "程式在读取时把每个繁体字转换成简体字，再从 GB2312 字型档",
      "取出点阵字形，下载到雷射印表机。英文字母与数字（例如 ABC",
      "123）直接以印表机内建的字型印出。",
      "",
      "许多字的第二个位元组是反斜线或 @ 号，例如「许」、「功」、",
      "「盖」、「一」，它们不会被误认为 ASCII 字元。",
      "波浪号 ~{ 与 ~} 在 BIG5 档案里只是普通字元。",
      "        国家    体育    学习    东方",
      "        门口    说话    书本    龙舟",
  }};
  EXPECT_EQ(PrintedPages(), expected);
}

TEST_F(Big5PrintTest, FiveMinusGoesBackToGbText) {
  // The same bytes read as GB text after "/5-": not the simplified text.
  ASSERT_EQ(RunTolvane(dir_, {"/n-", "/5+", "sample.b5", "/5-", "sample.b5"}), 0)
      << ReadFile(dir_ / "console.log");
  const auto pages = PrintedPages();
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_GE(pages[0].size(), 3u);
  ASSERT_GE(pages[1].size(), 3u);
  EXPECT_EQ(pages[0][2], "这是一份以繁体中文写成的短文，用来测试 BIG5 档案的列印。");
  EXPECT_NE(pages[1][2], pages[0][2]);
}

}  // namespace
