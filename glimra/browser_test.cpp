/*
 * Runs the font browser from its command line to its last key and checks what it prints, draws and
 * sounds. A test writes a font file into a temporary folder, queues keys and calls Run, which
 * builds a new DisplayModel and Browser around a recording console, keyboard and speaker. Before a
 * key is handed over, the keyboard copies the display into shown_ and then calls the test's
 * on_read. The cell checks read that copy, because Esc has put the live model back into text mode
 * by the time Run returns. GlyphByte supplies the glyph bytes both for writing a file and for
 * checking a cell.
 */
#include "glimra/browser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/font_format/unicode_font.h"

namespace tv::glimra {
namespace {

// An extended key arrives as two reads, 0 and then the scan code, so one PgUp or PgDn runs the
// keyboard callbacks twice on the same screen.
constexpr int kPgUp[] = {0, platform::kScanPgUp};
constexpr int kPgDn[] = {0, platform::kScanPgDn};

// A byte of glyph k (1..94) of block b at index i of its record, different
// for every glyph, so that a test can tell which glyph went where.
uint8_t GlyphByte(int block, int k, int i) {
  // The cast keeps the sum modulo 256. Block 1, glyph 1 gives 37 + 11 + 0 + 0 + 1 = 49 at index 0
  // and 37 + 11 + 40 + 1 + 1 = 90 at index 8.
  return static_cast<uint8_t>(block * 37 + k * 11 + i * 5 + (i >> 3) + 1);
}

// One bit per dot: 16 gives 32 bytes, 24 gives 72, 48 gives 288 and 96 gives 1152. Times 94
// glyphs, the first three make the block sizes 3008, 6768 and 27072 that tests below use as file
// lengths and offsets.
int RecordBytes(int size) { return size * size / 8; }

class RecordingConsole : public ConsoleOut {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// Keys from a list, then Esc; calls `on_read` before every read so that a
// test can look at the screen on which each key is pressed.
class ListKeyboard : public platform::Keyboard {
 public:
  int ReadKey() override {
    // The fixture's copy must come first, so that on_read finds shown_ up to date. Both run before
    // the key leaves the list: in on_read, keys.front() is the code about to be returned, and an
    // empty list means that Esc is next.
    if (before_read) before_read();
    if (on_read) on_read();
    // The Esc from an empty list counts too, so a run with no queued keys that reaches its screen
    // ends with reads at 1.
    ++reads;
    if (keys.empty()) return platform::kKeyEsc;
    int key = keys.front();
    keys.pop_front();
    return key;
  }
  void Flush() override {}
  void Add(std::initializer_list<int> codes) { keys.insert(keys.end(), codes); }
  template <size_t N>
  void Add(const int (&codes)[N]) {
    keys.insert(keys.end(), codes, codes + N);
  }
  std::deque<int> keys;
  std::function<void()> before_read;  // the fixture's
  std::function<void()> on_read;      // the test's
  int reads = 0;
};

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test name keep the folders of tests apart when several test
    // processes run at once, since TearDown deletes the whole folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("glimra_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes FONT.FNT: `header` bytes, `blocks` whole blocks of glyphs of
  // `size` dots, then `extra` bytes of the next block.
  void MakeFont(int size, int blocks, int header = 0, int extra = 0) {
    std::ofstream out(dir_ / "FONT.FNT", std::ios::binary);
    out << std::string(header, '\x77');
    // With extra bytes the loop enters one block more, and the return below ends it inside that
    // block. For 24 dots and extra 1000 that block gets 13 whole records (936 bytes) and 64 bytes
    // of the fourteenth.
    for (int b = 1; b <= blocks + (extra > 0 ? 1 : 0); ++b) {
      for (int k = 1; k <= kGlyphsPerBlock; ++k) {
        for (int i = 0; i < RecordBytes(size); ++i) {
          int at = ((k - 1) * RecordBytes(size) + i);
          if (b > blocks && at >= extra) return;
          out.put(static_cast<char>(GlyphByte(b, k, i)));
        }
      }
    }
  }

  // Writes FONT.FNT as a Unicode font file of glyphs of `size` dots for
  // `code_points`; glyph i is the one GlyphByte gives glyph i % 94 + 1 of
  // block i / 94 + 1.
  void MakeUnicodeFont(int size, const std::vector<char32_t>& code_points) {
    auto prologue = tv::font_format::UnicodeFontPrologue(size, code_points);
    // A failed ASSERT leaves this helper but not the test that called it, which then goes on
    // without a new font file.
    ASSERT_TRUE(prologue) << prologue.error();
    std::ofstream out(dir_ / "FONT.FNT", std::ios::binary);
    out.write(reinterpret_cast<const char*>(prologue->data()),
              static_cast<std::streamsize>(prologue->size()));
    // Glyph 93 is block 1, glyph 94, and glyph 94 is block 2, glyph 1. CellShows can therefore
    // take the same block and glyph numbers as for a headerless file.
    for (size_t g = 0; g < code_points.size(); ++g) {
      for (int i = 0; i < RecordBytes(size); ++i) {
        out.put(static_cast<char>(
            GlyphByte(static_cast<int>(g / 94) + 1, static_cast<int>(g % 94) + 1, i)));
      }
    }
  }

  // As MakeUnicodeFont, a compressed file of 96-dot glyphs, each the 48-dot
  // glyph with every dot 2 x 2 dots.
  void MakeFineUnicodeFont(const std::vector<char32_t>& code_points) {
    std::vector<int> stored;
    std::vector<uint8_t> data;
    for (size_t g = 0; g < code_points.size(); ++g) {
      std::vector<uint8_t> large(RecordBytes(48));
      for (int i = 0; i < RecordBytes(48); ++i) {
        large[i] = static_cast<uint8_t>(
            GlyphByte(static_cast<int>(g / 94) + 1, static_cast<int>(g % 94) + 1, i));
      }
      std::vector<uint8_t> fine(RecordBytes(96), 0);
      for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 96; ++x) {
          // Dots (0,0), (1,0), (0,1) and (1,1) of the fine glyph all take dot (0,0) of the 48-dot
          // one. As each 2 x 2 square has a single value, halving the glyph must give back exactly
          // the GlyphByte pattern.
          if (tv::font_format::DotAt(large.data(), 48, x / 2, y / 2)) {
            // A 96-dot line takes 12 bytes, with the leftmost dot in the high bit: x = 9, y = 1
            // sets 0x40 in byte 13.
            fine[y * 12 + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
          }
        }
      }
      std::vector<uint8_t> packed(fine.size());
      // The prologue needs the packed length of every record, so the records are gathered in
      // `data` first and the file is written after the loop.
      const size_t n = tv::font_format::PackRecord(fine, 96, packed.data());
      stored.push_back(static_cast<int>(n));
      data.insert(data.end(), packed.begin(), packed.begin() + static_cast<long>(n));
    }
    auto prologue = tv::font_format::CompressedUnicodeFontPrologue(96, code_points, stored);
    ASSERT_TRUE(prologue) << prologue.error();
    std::ofstream out(dir_ / "FONT.FNT", std::ios::binary);
    out.write(reinterpret_cast<const char*>(prologue->data()),
              static_cast<std::streamsize>(prologue->size()));
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
  }

  // Each run gets a new display and browser and counts reads from 0. The console text, the
  // speaker's tones, on_read and unread keys carry over, so a test that runs more than once must
  // clear or replace the ones it checks.
  int Run(std::vector<std::string> args, Adapter adapter = Adapter::kVga) {
    display_ = std::make_unique<DisplayModel>(adapter);
    keys_.reads = 0;
    // This is a full copy, not a pointer, so the last screen outlives the mode set that clears the
    // display when the browser leaves.
    keys_.before_read = [this] { shown_ = *display_; };
    browser_ = std::make_unique<Browser>(
        BrowserIo{console_, *display_, keys_, speaker_,
                  [this](const std::string& name) { return (dir_ / name).string(); }});
    return browser_->Run(args);
  }

  // The screen on which the last key was read; the byte of its display
  // memory at `offset`, read from the dots (which must all be 0 or 15 there).
  uint8_t ByteAt(uint32_t offset) const {
    uint8_t bits = 0;
    int y = offset / kLineBytes, x = (offset % kLineBytes) * 8;
    for (int i = 0; i < 8; ++i) {
      int c = shown_.Pixel(x + i, y);
      EXPECT_TRUE(c == 0 || c == kWhite) << "dot " << x + i << "," << y;
      if (c == kWhite) bits |= 0x80 >> i;
    }
    return bits;
  }

  // Whether cell `cell` (0..99) of the grid shows glyph k of block b
  // (k 0: an empty cell).
  ::testing::AssertionResult CellShows(int size, int cell, int block, int k) const {
    const int h = shown_.CellHeight();
    int x, y;
    // Large glyphs stand 10 by 5, so cells run to 49; small ones stand 10 by 10. With 16-line text
    // cells, cell 43 of the large grid is at x = 32 + 3 * 56 = 200, y = 56 + 4 * 56 = 280, and
    // cell 93 of the small grid is at x = 128, y = 54 + 9 * 26 = 288. Each x is a multiple of 8,
    // so x / 8 below is exact.
    if (size == 48) {
      x = 32 + (cell % 10) * 56;
      y = 3 * h + 8 + (cell / 10) * 56;
    } else {
      x = 32 + (cell % 10) * 32;
      y = 4 * h - 10 + (cell / 10) * 26;
    }
    const int row_bytes = size / 8;
    for (int row = 0; row < size; ++row) {
      for (int b = 0; b < row_bytes; ++b) {
        // An empty cell has to hold zeros over its full size, so dots left from an earlier page
        // make the check fail.
        uint8_t want = k == 0 ? 0 : GlyphByte(block, k, row * row_bytes + b);
        uint8_t got = ByteAt((y + row) * kLineBytes + x / 8 + b);
        if (got != want) {
          return ::testing::AssertionFailure() << "cell " << cell << " row " << row << " byte " << b
                                               << ": " << int(got) << " instead of " << int(want);
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Seventeen columns hold "Block  1: [01-50]" exactly. "Block  1: [1-94]" is one shorter, which
  // is why the expected strings for it end in a blank.
  std::string Label() const { return shown_.TextAt(5, 3, 17); }

  std::filesystem::path dir_;
  RecordingConsole console_;
  ListKeyboard keys_;
  platform::RecordingSpeaker speaker_;
  std::unique_ptr<DisplayModel> display_;
  // Declared after display_, so it is destroyed before the model that it draws on.
  std::unique_ptr<Browser> browser_;
  DisplayModel shown_;
};

const std::string kBannerBytes = "Glimra v1.5\r\nChinese bitmap font browser for EGA/VGA\n\r\n";
const std::pair<int, int> kBeep{500, 10};

TEST(ReadCommandLineTest, Options) {
  // The accepted rows show that letter case in an option does not matter, $ starts a hexadecimal
  // number, a repeated option takes its last value, and options may follow the file name. Without
  // -S the size is 24. The block size is the size squared / 8 * 94, as in 48 * 48 / 8 * 94 =
  // 27072. The header limits are 0 and 2147483647; one more is refused, and so is $FFFFFFFF, which
  // would be -1 in 32 bits.
  struct Case {
    std::vector<std::string> args;
    int size;
    int block_size;
    int header;
    std::string message;  // empty: accepted
  } cases[] = {
      {{"-s16", "f"}, 16, 3008, 0, ""},
      {{"-S16", "f"}, 16, 3008, 0, ""},
      {{"-s$10", "f"}, 16, 3008, 0, ""},
      {{"-s48", "f"}, 48, 27072, 0, ""},
      {{"-S48", "-S24", "f"}, 24, 6768, 0, ""},
      {{"f", "-h100", "-H0"}, 24, 6768, 0, ""},
      {{"-h$10", "f"}, 24, 6768, 16, ""},
      {{"-H2147483647", "f"}, 24, 6768, 2147483647, ""},
      {{"-S20", "f"}, 0, 0, 0, "Invalid font size"},
      {{"-S", "f"}, 0, 0, 0, "Invalid font size"},
      {{"-S24X", "f"}, 0, 0, 0, "Invalid font size"},
      {{"-s$FFFFFFFF", "f"}, 0, 0, 0, "Invalid font size"},
      {{"-H-1", "f"}, 0, 0, 0, "Invalid header size"},
      {{"-H", "f"}, 0, 0, 0, "Invalid header size"},
      {{"-H2147483648", "f"}, 0, 0, 0, "Invalid header size"},
      {{"-h$FFFFFFFF", "f"}, 0, 0, 0, "Invalid header size"},
      {{"-S20", "-H-1"}, 0, 0, 0, "Invalid font size"},  // the first bad option ends it
      {{"-s16"}, 0, 0, 0, kUsageText},
      {{}, 0, 0, 0, kUsageText},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    CommandLine line = ReadCommandLine(c.args);
    if (c.message.empty()) {
      // The message is dereferenced just when the assertion fails, which is when it exists.
      ASSERT_FALSE(line.fatal_message) << shown << *line.fatal_message;
      EXPECT_EQ(line.settings.FontSize, c.size) << shown;
      EXPECT_EQ(line.settings.BlockSize, c.block_size) << shown;
      EXPECT_EQ(line.settings.HeaderSize, c.header) << shown;
    } else {
      ASSERT_TRUE(line.fatal_message) << shown;
      EXPECT_EQ(*line.fatal_message, c.message) << shown;
    }
  }
}

TEST(ReadCommandLineTest, FileNameIsUpperCasedWholeAndTheLastOneWins) {
  // The byte 0xE9 after the long name must come through unchanged, as upper-casing is limited to
  // ASCII letters.
  std::string long_name(100, 'x');  // a path: not cut at 80 bytes
  CommandLine line = ReadCommandLine({"first.24", "-s16", long_name + "\xe9"});
  EXPECT_EQ(line.settings.FontFileName, std::string(100, 'X') + "\xe9");
  line = ReadCommandLine({"first.24", "second\xe9.f"});
  EXPECT_EQ(line.settings.FontFileName, "SECOND\xe9.F");  // only a..z change
}

TEST_F(BrowserTest, ConsoleTextOfEveryEnd) {
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(console_.text, kBannerBytes + kUsageText + "\n\r\n");
  EXPECT_EQ(keys_.reads, 0);

  console_.text.clear();
  EXPECT_EQ(Run({"-S20"}), 0);
  EXPECT_EQ(console_.text, kBannerBytes + "Invalid font size\n\r\n");

  console_.text.clear();
  // The message shows the name in upper case although the argument was in lower case.
  EXPECT_EQ(Run({"missing.24"}), 0);
  EXPECT_EQ(console_.text, kBannerBytes + "Can't open font: MISSING.24\n\r\n");
  EXPECT_EQ(display_->VideoMode(), kTextMode);

  console_.text.clear();
  // The name exists here but is a directory, so finding the name is not enough for the browser to
  // accept it.
  std::filesystem::create_directory(dir_ / "ADIR");
  EXPECT_EQ(Run({"adir"}), 0);
  EXPECT_EQ(console_.text, kBannerBytes + "Can't open font: ADIR\n\r\n");

  MakeFont(24, 1);
  console_.text.clear();
  // With kNone the model ignores both graphics modes, so the mode read back is still text and the
  // browser has to stop before it reads a key.
  EXPECT_EQ(Run({"font.fnt"}, Adapter::kNone), 0);
  EXPECT_EQ(console_.text, kBannerBytes + "Glimra requires EGA or VGA\n\r\n");
  EXPECT_EQ(display_->VideoMode(), kTextMode);
  EXPECT_EQ(keys_.reads, 0);

  console_.text.clear();
  EXPECT_EQ(Run({"font.fnt"}), 0);
  EXPECT_EQ(console_.text, kBannerBytes);       // nothing more on the text console
  EXPECT_EQ(display_->VideoMode(), kTextMode);  // Esc leaves in mode 3
}

TEST_F(BrowserTest, ScreenLayoutOnVgaAndEga) {
  // The key list ends at column 79 in each case: 59 + 21 - 1 for the short one and 52 + 28 - 1 for
  // the one with Space. Rows follow from the scan lines: 480 / 16 = 30 and 350 / 14 = 25.
  struct Case {
    Adapter adapter;
    int size;
    int mode, h, rows;
    std::string title, keys;
    int keys_column;
  } cases[] = {
      {Adapter::kVga, 24, kVgaMode, 16, 30, "VGA: 24x24", "Keys: Esc, PgUp, PgDn", 59},
      {Adapter::kVga, 48, kVgaMode, 16, 30, "VGA: 48x48", "Keys: Esc, PgUp, PgDn, Space", 52},
      {Adapter::kEga, 16, kEgaMode, 14, 25, "EGA: 16x16", "Keys: Esc, PgUp, PgDn", 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    MakeFont(c.size, 2);
    // A failed ASSERT in this callback returns from the callback alone and the browser runs on.
    // The count of reads after Run proves that the checks were reached.
    keys_.on_read = [&] {
      ASSERT_EQ(display_->VideoMode(), c.mode);
      ASSERT_EQ(display_->CellHeight(), c.h);
      ASSERT_EQ(display_->TextRows(), c.rows);
      EXPECT_EQ(display_->Background(), 1);
      // The frame lines, and nothing on the lines beside them.
      for (int line : {c.h, c.h * (c.rows - 1) - 1}) {
        for (int x = 0; x < kScreenDots; ++x) ASSERT_EQ(display_->Pixel(x, line), kWhite);
        for (int x = 0; x < kScreenDots; ++x) ASSERT_EQ(display_->Pixel(x, line - 1), 0);
        for (int x = 0; x < kScreenDots; ++x) ASSERT_EQ(display_->Pixel(x, line + 1), 0);
      }
      EXPECT_EQ(display_->TextAt(1, 1, 11), c.title + " ");
      EXPECT_EQ(display_->TextColourAt(1, 1), 10);
      EXPECT_EQ(display_->TextAt(1, c.rows, 80),
                "Glimra v1.5" + std::string(c.keys_column - 12, ' ') + c.keys + " ");
      EXPECT_EQ(display_->TextColourAt(1, c.rows), 10);
      EXPECT_EQ(display_->TextColourAt(c.keys_column, c.rows), 11);
      // "FONT.FNT" is 8 long: column 35 - 4.
      EXPECT_EQ(display_->TextAt(30, 1, 16), " Font: FONT.FNT ");
      EXPECT_EQ(display_->TextColourAt(31, 1), 14);
      EXPECT_EQ(display_->TextColourAt(5, 3), 14);
    };
    Run({"-s" + std::to_string(c.size), "font.fnt"}, c.adapter);
    EXPECT_EQ(keys_.reads, 1);
  }
}

TEST_F(BrowserTest, FontNameKeepsTheSizeLabel) {
  // 35 - length / 2 while that leaves a blank after the size label
  // (columns 1..10), else column 12; a name too long for columns 12..80
  // shows "..." and its end.
  struct Case {
    // Length 9 starts at 35 - 4 = 31 and length 46 at 35 - 23 = 12, while 56 would start at 7 and
    // is moved to 12. Length 63 with "Font: " fills the 69 columns 12..80 exactly; 64 is one too
    // many and becomes 6 + 3 + 60 = 69 again.
    int length, column;
    bool cut;
  } cases[] = {{1, 35, false},  {9, 31, false}, {46, 12, false}, {47, 12, false}, {56, 12, false},
               {63, 12, false}, {64, 12, true}, {68, 12, true},  {80, 12, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string name;
    // Capital letters keep the name the same after upper-casing. The 6768 zero bytes written next
    // are one whole 24-dot block.
    for (int i = 0; i < c.length; ++i) name += static_cast<char>('A' + i % 26);
    { std::ofstream(dir_ / name, std::ios::binary) << std::string(6768, '\0'); }
    keys_.on_read = [&] {
      EXPECT_EQ(display_->TextAt(1, 1, 11), "VGA: 24x24 ");
      EXPECT_EQ(display_->TextColourAt(10, 1), 10);
      std::string text = "Font: " + (c.cut ? "..." + name.substr(name.size() - 60) : name);
      EXPECT_EQ(display_->TextAt(c.column, 1, static_cast<int>(text.size())), text);
      EXPECT_EQ(display_->TextAt(c.column - 1, 1, 1), " ");
      const int end = c.column + static_cast<int>(text.size());
      // A text that reaches column 80 gives end = 81, and then no columns are left to check for
      // blanks.
      if (end <= 80) {
        EXPECT_EQ(display_->TextAt(end, 1, 81 - end), std::string(81 - end, ' '));
      }
    };
    Run({name});
    EXPECT_EQ(keys_.reads, 1);
  }
}

// A name in UTF-8 is drawn by its characters in the PC character set (é
// as 0x82, a character it lacks as "?"), and the cut to its last 60 falls
// between characters (before: raw bytes, and a cut inside a character).
TEST_F(BrowserTest, AUtf8NameIsDrawnByItsCharacters) {
  // The last name has 70 characters in 105 bytes before it is cut. Its last 60 characters are 25
  // letters and 35 accented ones; counted in bytes, 60 would cover just 30 accented ones.
  const struct {
    std::string name, shown;
  } cases[] = {
      {"\xE5\xAD\x97.fnt", "Font: ?.FNT"},  // the name as glimra shows names
      {"caf\xC3\xA9.fnt", "Font: CAF\x82.FNT"},
      {std::string(35, 'a') +
           [] {
             std::string e;
             for (int i = 0; i < 35; ++i) e += "\xC3\xA9";
             return e;
           }(),
       "Font: ..." + std::string(25, 'A') + std::string(35, '\x82')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    { std::ofstream(dir_ / c.name, std::ios::binary) << std::string(6768, '\0'); }
    keys_.on_read = [&] {
      const std::string row = display_->TextAt(1, 1, 80);
      EXPECT_NE(row.find(c.shown), std::string::npos) << row;
    };
    Run({c.name});
    EXPECT_EQ(keys_.reads, 1);
  }
}

TEST_F(BrowserTest, GlyphsOfBlockOneAtTheirCells) {
  for (int size : {16, 24}) {
    SCOPED_TRACE(size);
    // The five header bytes are filler. If they were not skipped, each glyph would be drawn from
    // bytes five places too early and the cell checks would fail.
    MakeFont(size, 1, /*header=*/5);
    keys_.on_read = [&] {
      EXPECT_EQ(Label(), "Block  1: [1-94] ");
      for (int k = 1; k <= 94; ++k) ASSERT_TRUE(CellShows(size, k - 1, 1, k));
      // The grid has 100 places for 94 glyphs, so the last six stay empty.
      for (int cell = 94; cell < 100; ++cell) ASSERT_TRUE(CellShows(size, cell, 0, 0));
    };
    Run({"-s" + std::to_string(size), "-h5", "font.fnt"});
    EXPECT_EQ(keys_.reads, 1);
    EXPECT_TRUE(speaker_.tones.empty());
  }
}

TEST_F(BrowserTest, HalvesOfA48DotBlock) {
  MakeFont(48, 2);
  keys_.Add({' ', ' '});
  keys_.Add(kPgDn);
  keys_.Add({' '});
  // One check for each screen in order: at the start, after the first Space, after the second,
  // after PgDn and after the last Space, when Esc is next.
  std::vector<std::function<void()>> checks = {
      [&] {
        EXPECT_EQ(Label(), "Block  1: [01-50]");
        for (int k = 1; k <= 50; ++k) ASSERT_TRUE(CellShows(48, k - 1, 1, k));
      },
      [&] {
        EXPECT_EQ(Label(), "Block  1: [51-94]");
        // The second half starts again at cell 0, so glyph 51 is there and glyph 94 is at cell 43.
        for (int k = 51; k <= 94; ++k) ASSERT_TRUE(CellShows(48, k - 51, 1, k));
        for (int cell = 44; cell < 50; ++cell) ASSERT_TRUE(CellShows(48, cell, 0, 0));
      },
      [&] {
        EXPECT_EQ(Label(), "Block  1: [01-50]");
        ASSERT_TRUE(CellShows(48, 0, 1, 1));
      },
      [&] {  // the PgDn goes back to the first half
        EXPECT_EQ(Label(), "Block  2: [01-50]");
        for (int k = 1; k <= 50; ++k) ASSERT_TRUE(CellShows(48, k - 1, 2, k));
      },
      [&] {
        EXPECT_EQ(Label(), "Block  2: [51-94]");
        ASSERT_TRUE(CellShows(48, 43, 2, 94));
        ASSERT_TRUE(CellShows(48, 44, 0, 0));
      },
  };
  size_t screen = 0;
  keys_.on_read = [&] {
    // The read of the second code of PgDn is passed over, since the screen has not changed since
    // the read of its 0.
    if (keys_.keys.empty() || keys_.keys.front() != platform::kScanPgDn) {
      ASSERT_LT(screen, checks.size());
      checks[screen++]();
    }
  };
  Run({"-s48", "font.fnt"});
  EXPECT_EQ(screen, checks.size());
  EXPECT_TRUE(speaker_.tones.empty());
}

TEST_F(BrowserTest, SpaceDoesNothingFor16And24) {
  for (int size : {16, 24}) {
    MakeFont(size, 1);
    keys_.Add({' ', 'x', 0, 59});  // Space, a letter, F1
    uint64_t version = 0;
    int reads = 0;
    keys_.on_read = [&] {
      // The version grows with each drawing call, so even redrawing the same picture would be
      // noticed. Four codes and the final Esc make the five reads expected below.
      if (reads++ == 0) version = display_->Version();
      EXPECT_EQ(display_->Version(), version);
    };
    Run({"-s" + std::to_string(size), "font.fnt"});
    EXPECT_EQ(reads, 5);
    EXPECT_TRUE(speaker_.tones.empty());
  }
}

TEST_F(BrowserTest, PageUpOnBlockOneOnlyBeeps) {
  MakeFont(24, 3);
  keys_.Add(kPgDn);
  keys_.Add(kPgUp);
  keys_.Add(kPgUp);
  std::vector<std::string> labels;
  std::vector<uint64_t> versions;
  keys_.on_read = [&] {
    // Records a screen at the 0 that starts a key and at the final Esc, but not at a scan code.
    // Three keys therefore give four entries.
    if (keys_.keys.empty() || keys_.keys.front() == 0) {
      labels.push_back(Label());
      versions.push_back(display_->Version());
    }
  };
  Run({"font.fnt"});
  EXPECT_EQ(labels, (std::vector<std::string>{"Block  1: [1-94] ", "Block  2: [1-94] ",
                                              "Block  1: [1-94] ", "Block  1: [1-94] "}));
  // Entry 2 was taken before the second PgUp and entry 3 after it; equal versions mean that
  // nothing was drawn in between.
  EXPECT_EQ(versions[3], versions[2]);  // the beep is all
  EXPECT_EQ(speaker_.tones, (std::vector<std::pair<int, int>>{kBeep}));
}

TEST_F(BrowserTest, PageDownPastTheLastBlockBeepsAndShowsItAgain) {
  MakeFont(16, 94, /*header=*/3);
  // From block 1, 93 of these reach block 94 and the last one finds no further block, which
  // accounts for the single beep.
  for (int i = 0; i < 94; ++i) keys_.Add(kPgDn);
  Run({"-s16", "-h3", "font.fnt"});
  EXPECT_EQ(browser_->BlockNumber(), 94);
  EXPECT_EQ(speaker_.tones, (std::vector<std::pair<int, int>>{kBeep}));
  EXPECT_EQ(Label(), "Block 94: [1-94] ");
  for (int k = 1; k <= 94; ++k) ASSERT_TRUE(CellShows(16, k - 1, 94, k));
}

TEST_F(BrowserTest, PartBlockKeepsTheBlockOnTheScreen) {
  // A 24-dot block needs 6768 bytes, so the 1000 bytes after block 1 are not enough for block 2.
  MakeFont(24, 1, 0, /*extra=*/1000);
  keys_.Add(kPgDn);
  Run({"font.fnt"});
  EXPECT_EQ(browser_->BlockNumber(), 1);
  EXPECT_EQ(speaker_.tones.size(), 1u);
  EXPECT_EQ(Label(), "Block  1: [1-94] ");
  for (int k = 1; k <= 94; ++k) ASSERT_TRUE(CellShows(24, k - 1, 1, k));
}

TEST_F(BrowserTest, FileShorterThanOneBlockGoesToBlockZero) {
  // Each file is at least one byte short of a block after its header: 6767 of 6768, 6768 less a
  // header of 1, and 27071 of 27072. In the case with the largest header, adding a block to it
  // passes the range of a signed 32-bit number.
  struct Case {
    std::string content;
    std::vector<std::string> args;
  } cases[] = {
      {"", {"font.fnt"}},
      {std::string(6767, '\x55'), {"font.fnt"}},
      {std::string(6768, '\x55'), {"-h1", "font.fnt"}},
      {std::string(6768, '\x55'), {"-H2147483647", "font.fnt"}},
      {std::string(27071, '\x55'), {"-s48", "font.fnt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.size());
    { std::ofstream(dir_ / "FONT.FNT", std::ios::binary) << c.content; }
    keys_.Add(kPgUp);
    keys_.Add(kPgUp);
    // The speaker keeps its tones from one Run to the next, so without this the later cases would
    // count the earlier beeps.
    speaker_.tones.clear();
    bool first = true;
    keys_.on_read = [&] {
      // The check covers the opening screen; reads for the PgUp codes and Esc return here.
      if (!first) return;
      first = false;
      EXPECT_EQ(display_->TextAt(5, 3, 9), "Block  0:");
      for (int cell = 0; cell < 50; ++cell)
        ASSERT_TRUE(CellShows(c.args[0] == "-s48" ? 48 : 24, cell, 0, 0));
    };
    Run(c.args);
    EXPECT_EQ(browser_->BlockNumber(), 0);
    // One beep comes from the opening, where block 1 cannot be read, and one from each PgUp.
    EXPECT_EQ(speaker_.tones, (std::vector<std::pair<int, int>>{kBeep, kBeep, kBeep}));
  }
}

TEST_F(BrowserTest, NoBlockAfter255) {
  // A sparse file of 256 blocks of 16 x 16: glyph 1 of block 255 marked.
  {
    std::ofstream out(dir_ / "FONT.FNT", std::ios::binary);
    // Block 255 starts after 254 blocks of 3008 bytes. The gaps skipped by seekp read as zeros,
    // and the last byte written makes the file 256 whole blocks long, so block 256 is present and
    // the stop at 255 is not due to the end of the file.
    out.seekp(254 * 3008);
    for (int i = 0; i < 32; ++i) out.put(static_cast<char>(GlyphByte(255, 1, i)));
    out.seekp(256 * 3008 - 1);
    out.put('\0');
  }
  // The first 254 reach block 255 and the last one beeps.
  for (int i = 0; i < 255; ++i) keys_.Add(kPgDn);
  Run({"-s16", "font.fnt"});
  EXPECT_EQ(browser_->BlockNumber(), 255);
  EXPECT_EQ(speaker_.tones.size(), 1u);
  EXPECT_EQ(Label(), "Block 255: [1-94]");
  EXPECT_TRUE(CellShows(16, 0, 255, 1));
}

TEST_F(BrowserTest, UnicodeFontBlocksInCodePointOrder) {
  // Block 1 is U+FF00..U+FF5D, blocks 2 and 3 from U+20000 every other code
  // point; block 3 holds 12 glyphs. -s16 and -h5 are for files in GB2312
  // order: the header says 24.
  std::vector<char32_t> code_points;
  for (char32_t i = 0; i < 94; ++i) code_points.push_back(0xFF00 + i);
  // These 106 fill block 2 with 94 and leave 12 for block 3, whose first code point is 0x20000 + 2
  // * 94 = 0x200BC.
  for (char32_t i = 0; i < 106; ++i) code_points.push_back(0x20000 + 2 * i);
  MakeUnicodeFont(24, code_points);
  keys_.Add(kPgDn);
  keys_.Add(kPgDn);
  keys_.Add(kPgDn);  // past the last block: beep
  keys_.Add(kPgUp);
  keys_.Add(kPgUp);
  keys_.Add({' '});  // nothing for 24 x 24
  // Seven screens for six keys and the final Esc. The fourth repeats the third because PgDn fails
  // there, and the last repeats the one before because Space does nothing.
  struct Screen {
    std::string label;
    int block, glyphs;
  } screens[] = {
      {"Block U+FF00: [1-94]   ", 1, 94}, {"Block U+20000: [1-94]  ", 2, 94},
      {"Block U+200BC: [1-94]  ", 3, 12}, {"Block U+200BC: [1-94]  ", 3, 12},
      {"Block U+20000: [1-94]  ", 2, 94}, {"Block U+FF00: [1-94]   ", 1, 94},
      {"Block U+FF00: [1-94]   ", 1, 94},
  };
  int read = 0;
  bool second_code = false;  // of an extended key: the same screen
  keys_.on_read = [&] {
    // The flag set at the 0 of an extended key is cleared here at its scan code, so each key uses
    // up one entry of `screens`.
    if (std::exchange(second_code, false)) return;
    second_code = !keys_.keys.empty() && keys_.keys.front() == 0;
    ASSERT_LT(read, 7);
    const Screen& want = screens[read++];
    SCOPED_TRACE(want.label);
    EXPECT_EQ(shown_.TextAt(5, 3, 23), want.label);
    EXPECT_EQ(shown_.TextAt(1, 1, 11), "VGA: 24x24 ");
    EXPECT_EQ(browser_->BlockNumber(), want.block);
    for (int cell = 0; cell < kGlyphsPerBlock; ++cell) {
      ASSERT_TRUE(CellShows(24, cell, want.block, cell < want.glyphs ? cell + 1 : 0));
    }
  };
  Run({"-s16", "-h5", "font.fnt"});
  EXPECT_EQ(read, 7);
  EXPECT_TRUE(browser_->IsUnicodeFont());
  EXPECT_EQ(speaker_.tones, (std::vector<std::pair<int, int>>{kBeep}));
}

TEST_F(BrowserTest, UnicodeFontOf48DotsShowsHalves) {
  std::vector<char32_t> code_points;
  for (char32_t i = 0; i < 60; ++i) code_points.push_back(0x4E00 + i);
  MakeUnicodeFont(48, code_points);
  keys_.Add({' '});
  Run({"font.fnt"});
  EXPECT_EQ(shown_.TextAt(5, 3, 23), "Block U+4E00: [51-94]  ");
  EXPECT_EQ(shown_.TextAt(1, 1, 11), "VGA: 48x48 ");
  for (int cell = 0; cell < 50; ++cell) {
    // Glyphs 51 to 60 fill ten cells and the rest are empty, while the label keeps the full range
    // 51-94.
    ASSERT_TRUE(CellShows(48, cell, 1, cell < 10 ? 51 + cell : 0));
  }
}

TEST_F(BrowserTest, UnicodeFontOf96DotsShowsEachGlyphHalved) {
  std::vector<char32_t> code_points;
  for (char32_t i = 0; i < 100; ++i) code_points.push_back(0x4E00 + i);
  MakeFineUnicodeFont(code_points);
  keys_.Add(kPgDn);
  Run({"font.fnt"});
  // Block 2 starts at 0x4E00 + 94 = 0x4E5E and holds the remaining 6 of the 100 glyphs.
  EXPECT_EQ(shown_.TextAt(5, 3, 23), "Block U+4E5E: [01-50]  ");
  for (int cell = 0; cell < 50; ++cell) {
    ASSERT_TRUE(CellShows(48, cell, 2, cell < 6 ? cell + 1 : 0));
  }
}

TEST_F(BrowserTest, DamagedUnicodeFontEndsWithTheReason) {
  auto prologue = tv::font_format::UnicodeFontPrologue(24, std::vector<char32_t>{0x4E00, 0x4E01});
  ASSERT_TRUE(prologue);
  const std::string good(prologue->begin(), prologue->end());
  const std::string records(2 * 72, '\x11');
  std::string unsorted = good;
  // Swaps the low bytes of the two code points, which makes the order 0x4E01, 0x4E00.
  std::swap(unsorted[16], unsorted[20]);
  std::string size16 = good;
  size16[9] = 16;
  // Two records of 72 bytes after a 24-byte prologue need 168 bytes; keeping 100 bytes of records
  // leaves 124. Twelve bytes end inside the prologue itself.
  struct Case {
    std::string content, reason;
  } cases[] = {
      {good + records.substr(0, 100), "need 168 bytes, but the file has 124"},
      {unsorted + records, "not in increasing order"},
      {size16 + records, "glyph size 16 is not 24 or 48"},
      {good.substr(0, 12), "cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    { std::ofstream(dir_ / "FONT.FNT", std::ios::binary) << c.content; }
    console_.text.clear();
    Run({"font.fnt"});
    // The reason stands in brackets after the name, unlike the plain message for a missing file.
    const std::string start = kBannerBytes + "Can't open font: FONT.FNT (";
    EXPECT_TRUE(console_.text.starts_with(start)) << console_.text;
    EXPECT_TRUE(console_.text.ends_with(")\n\r\n")) << console_.text;
    EXPECT_NE(console_.text.find(c.reason), std::string::npos) << console_.text;
    EXPECT_EQ(keys_.reads, 0);
    EXPECT_FALSE(display_->IsGraphics());
  }
}

}  // namespace
}  // namespace tv::glimra
