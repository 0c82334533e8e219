// End to end: mkcclib builds CCLIB.24 and CCLIB.48 from the free Song font,
// and tolvane prints each bundled sample with them. Decoded back, the PCL
// holds every line of the sample, each distinct Chinese character is
// downloaded exactly once, and every printed glyph is that character's
// record of the font file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/test_files.h"
#include "tools/pcl2png/pcl_decoder.h"

namespace {

namespace fs = std::filesystem;
using tv::test::ReadFile;

constexpr char kSong[] = "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf";

// Runs a program in `dir` without a terminal, output to `log`; returns its
// exit code.
int RunProgram(const fs::path& dir, const std::vector<std::string>& argv, const std::string& log) {
  tv::test::RunOptions options;
  options.dir = dir.string();
  options.stdout_file = (dir / log).string();
  options.merge_stderr = true;
  return tv::test::RunProgram(argv[0], {argv.begin() + 1, argv.end()}, options);
}

// The 48 x 48 glyph that the printer gets from a record (24 x 24 doubled).
tv::pcl2png::Glyph48 PrinterGlyph(const std::string& file, int size, uint16_t code) {
  const int record = size * size / 8;
  const int index = ((code >> 8) - 0xA1) * 94 + ((code & 0xFF) - 0xA1);
  const std::string bytes = file.substr(static_cast<size_t>(index) * record, record);
  tv::pcl2png::Glyph48 glyph{};
  const int scale = 48 / size;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      const int sx = x / scale, sy = y / scale;
      if ((static_cast<uint8_t>(bytes[sy * (size / 8) + sx / 8]) >> (7 - sx % 8)) & 1) {
        glyph[y * 6 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return glyph;
}

// GB text of a sample: GB2312 as it is, HZ with its "~{" runs turned back
// into 8-bit GB and "~~" into "~"; lines without their CR LF.
std::vector<std::string> GbLines(const std::string& bytes, bool hz) {
  std::vector<std::string> lines(1);
  bool gb = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') continue;
    if (c == '\n') {
      lines.emplace_back();
      gb = false;
      continue;
    }
    if (hz && !gb && c == '~' && i + 1 < bytes.size()) {
      if (bytes[i + 1] == '{') gb = true;
      if (bytes[i + 1] == '~') lines.back() += '~';
      ++i;
      continue;
    }
    if (hz && gb) {
      if (c == '~' && i + 1 < bytes.size() && bytes[i + 1] == '}') {
        gb = false;
        ++i;
        continue;
      }
      lines.back() += static_cast<char>(c | 0x80);
      lines.back() += static_cast<char>(bytes[++i] | 0x80);
      continue;
    }
    lines.back() += c;
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

std::set<uint16_t> GbCodes(const std::vector<std::string>& lines) {
  std::set<uint16_t> codes;
  for (const std::string& line : lines) {
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      const uint8_t a = line[i], b = line[i + 1];
      if (a >= 0xA1 && b >= 0xA1) {
        codes.insert(static_cast<uint16_t>(a << 8 | b));
        ++i;
      }
    }
  }
  return codes;
}

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class SamplesPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kSong, R_OK) != 0) GTEST_SKIP() << kSong << " is not installed";
    scratch_ = std::make_unique<tv::test::ScratchDir>("fonts_e2e");
    dir_ = scratch_->path();
  }

  // Prints one sample with the font file `font`; returns the PCL.
  std::string Print(const std::string& sample, const std::string& font, int size,
                    const std::vector<std::string>& options) {
    std::ofstream(dir_ / "TOLVANE.CFG")
        << "OUTPUT=OUT.PCL\r\nGLIMRA=" << font << "\r\nHZSIZE=" << size << "\r\n";
    std::vector<std::string> argv = {TOLVANE_BIN};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(std::string(SAMPLES_DIR) + "/" + sample);
    EXPECT_EQ(RunProgram(dir_, argv, "tolvane.log"), 0) << ReadFile(dir_ / "tolvane.log");
    return ReadFile(dir_ / "OUT.PCL");
  }

  std::unique_ptr<tv::test::ScratchDir> scratch_;
  fs::path dir_;
};

TEST_F(SamplesPrint, EachCharacterDownloadedOnceWithItsGlyph) {
  for (int size : {24, 48}) {
    const std::string font = "CCLIB." + std::to_string(size);
    ASSERT_EQ(RunProgram(dir_, {MKCCLIB_BIN, "-q", "-s", std::to_string(size), kSong, font},
                         "mkcclib.log"),
              0)
        << ReadFile(dir_ / "mkcclib.log");
    const std::string file = ReadFile(dir_ / font);
    ASSERT_EQ(file.size(), size == 24 ? 588816u : 2355264u);

    // Glyph to code, for the glyphs that only one code has.
    std::map<tv::pcl2png::Glyph48, std::vector<uint16_t>> codes_of;
    for (int row = 0xA1; row <= 0xF7; ++row) {
      for (int cell = 0xA1; cell <= 0xFE; ++cell) {
        const uint16_t code = static_cast<uint16_t>(row << 8 | cell);
        codes_of[PrinterGlyph(file, size, code)].push_back(code);
      }
    }
    auto identify = [&](const tv::pcl2png::Glyph48& glyph) -> std::optional<uint16_t> {
      auto it = codes_of.find(glyph);
      if (it == codes_of.end() || it->second.size() != 1) return std::nullopt;
      return it->second[0];
    };

    struct Sample {
      const char* name;
      bool hz;
      std::vector<std::string> options;
    };
    const Sample samples[] = {{"gb-sample.gb", false, {}},
                              {"hz-sample.hz", true, {}},
                              {"big5-sample.b5", false, {"/5+"}}};
    for (const Sample& s : samples) {
      SCOPED_TRACE(std::string(s.name) + " " + font);
      const std::string pcl = Print(s.name, font, size, s.options);
      tv::pcl2png::PclDecoder decoder(identify);
      decoder.Decode(pcl);
      EXPECT_TRUE(decoder.errors().empty()) << decoder.errors().front();
      ASSERT_FALSE(decoder.pages().empty());

      std::set<uint16_t> shown;
      std::vector<std::string> printed;
      for (const tv::pcl2png::DecodedPage& page : decoder.pages()) {
        for (const tv::pcl2png::PrintedChinese& c : page.chinese) {
          ASSERT_TRUE(c.shown.has_value()) << "a glyph that is no single record of " << font;
          shown.insert(*c.shown);
        }
        for (const std::string& line : page.lines) printed.push_back(RightTrimmed(line));
      }
      // Every Chinese character once: no more downloads than characters.
      EXPECT_EQ(decoder.downloads(), static_cast<int>(shown.size()));
      EXPECT_LE(shown.size(), 752u);

      if (std::string(s.name) == "big5-sample.b5") continue;  // its text changes to GB
      const std::vector<std::string> lines =
          GbLines(ReadFile(std::string(SAMPLES_DIR) + "/" + s.name), s.hz);
      EXPECT_EQ(shown, GbCodes(lines));
      // The sample's lines, in order, among the printed ones (which add the
      // page number).
      size_t at = 0;
      for (const std::string& line : lines) {
        const std::string want = RightTrimmed(line);
        if (want.empty()) continue;
        auto it = std::find(printed.begin() + static_cast<long>(at), printed.end(), want);
        ASSERT_NE(it, printed.end()) << "line not printed: " << want;
        at = static_cast<size_t>(it - printed.begin()) + 1;
      }
    }
  }
}

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// mkcclib stopped by a signal while it writes: no part-written file stays.
TEST(MkcclibProgram, ASignalLeavesNoFileBehind) {
  if (access(kSong, R_OK) != 0) GTEST_SKIP() << kSong << " is not installed";
  // A program started in the background inherits SIGINT ignored, and keeps
  // it so; these runs take the signals' default actions.
  struct DefaultActions {
    void (*interrupt)(int) = signal(SIGINT, SIG_DFL);
    void (*hangup)(int) = signal(SIGHUP, SIG_DFL);
    ~DefaultActions() {
      signal(SIGINT, interrupt);
      signal(SIGHUP, hangup);
    }
  } defaults;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    tv::test::ScratchDir scratch("mkcclib_signal");
    tv::test::RunOptions options;
    options.dir = scratch.path();
    tv::test::ProgramRun run(MKCCLIB_BIN, {"-q", "-s", "48", kSong, "CCLIB.48"}, options);
    // Until the part-written file appears.
    bool writing = false;
    for (int i = 0; i < 5000 && !writing; ++i) {
      for (const std::string& name : FilesIn(scratch.path())) {
        writing |= name.rfind(".CCLIB.48.", 0) == 0;
      }
      if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(writing);
    run.Signal(sig);
    EXPECT_EQ(run.Wait(), -1);  // ended by the signal
    EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{});
  }
}

// A wrong face lists the faces of the collection by name.
TEST(MkcclibProgram, AWrongFaceListsTheFaces) {
  constexpr char kZenHei[] = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
  if (access(kZenHei, R_OK) != 0) GTEST_SKIP() << kZenHei << " is not installed";
  tv::test::ScratchDir scratch("mkcclib_face");
  tv::test::RunOptions options;
  options.dir = scratch.path();
  tv::test::ProgramRun run(MKCCLIB_BIN, {"--face", "99", kZenHei, "OUT"}, options);
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_EQ(run.err, std::string("mkcclib: face 99 is out of range: ") + kZenHei +
                         " has 3 faces:\n  0  WenQuanYi Zen Hei Regular\n  1  WenQuanYi Zen Hei "
                         "Mono Regular\n  2  WenQuanYi Zen Hei Sharp Regular\n");
}

// An OUT that exists and is not a regular file, or that is the font read,
// is refused before anything is built, and left as it was: before, a FIFO
// or a symbolic link was replaced by a regular file (a device node too,
// when run as root), and "mkcclib x.ttf x.ttf" overwrote the source font.
TEST(MkcclibProgram, RefusesAnOutThatMustNotBeReplaced) {
  if (access(kSong, R_OK) != 0) GTEST_SKIP() << kSong << " is not installed";
  tv::test::ScratchDir scratch("mkcclib_out");
  const fs::path dir = scratch.path();
  fs::copy_file(kSong, dir / "song.ttf");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  tv::test::WriteFile(dir / "target", "kept");
  fs::create_symlink("target", dir / "link");
  const struct {
    std::string out, why;
  } cases[] = {
      {"fifo", "it is a FIFO"},
      {"link", "it is a symbolic link"},
      {"song.ttf", "it is the font read (song.ttf)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    tv::test::RunOptions options;
    options.dir = dir.string();
    options.stdin_pipe = false;
    tv::test::ProgramRun run(MKCCLIB_BIN, {"-q", "song.ttf", c.out}, options);
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_EQ(run.err.rfind("mkcclib: cannot write " + c.out + ": " + c.why, 0), 0u) << run.err;
  }
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(ReadFile(dir / "target"), "kept");
  EXPECT_TRUE(ReadFile(dir / "song.ttf") == ReadFile(kSong));
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"fifo", "link", "song.ttf", "target"}));
}

// A write past the file size limit (SIGXFSZ at its default, as in a shell)
// is a write error: a message, exit code 1 and no hidden part-written file
// (before, the signal killed mkcclib with its temporary left behind).
TEST(MkcclibProgram, TheFileSizeLimitLeavesNoFileBehind) {
  if (access(kSong, R_OK) != 0) GTEST_SKIP() << kSong << " is not installed";
  tv::test::ScratchDir scratch("mkcclib_limit");
  tv::test::RunOptions options;
  options.dir = scratch.path();
  options.stdin_pipe = false;
  options.file_size_limit = 100000;
  options.default_sigxfsz = true;
  tv::test::ProgramRun run(MKCCLIB_BIN, {"-q", kSong, "CCLIB.24"}, options);
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_NE(run.err.find("mkcclib: cannot write CCLIB.24: "), std::string::npos) << run.err;
  EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{});
}

}  // namespace
