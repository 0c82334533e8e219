#include "tolvane/printer/page_emitter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <tuple>

#include "tolvane/printer/printer_setup.h"
#include "tolvane/printer/printer_test_support.h"

namespace tv::tolvane {
namespace {

using testing::PrinterHarness;

TEST(PageNumberLine, PlacedByPagePosition) {
  struct Case {
    int pagepos;
    int linewidth;
    bool filename;
    uint64_t page;
    size_t spaces;
    const char* text;
  };
  const Case cases[] = {
      {5, 84, false, 12, 41, "12"},
      {5, 84, true, 12, 36, "12 - MEMO.GB"},
      {2, 84, false, 3, 41, "3"},
      {3, 84, false, 7, 83, "7"},
      {6, 84, false, 7, 83, "7"},
      {1, 84, true, 7, 0, "7 - MEMO.GB"},
      {4, 84, false, 70000, 0, "70000"},
      {3, 12, true, 12, 0, "12 - MEMO.GB"},  // exactly LINEWIDTH long
      {2, 5, true, 12, 0, "12 - MEMO.GB"},   // longer than LINEWIDTH
      {3, 13, true, 12, 1, "12 - MEMO.GB"},
  };
  for (const Case& c : cases) {
    PrintSettings s;
    s.PAGEPOS = static_cast<uint8_t>(c.pagepos);
    s.LINEWIDTH = static_cast<uint8_t>(c.linewidth);
    s.FILENAME = c.filename;
    EXPECT_EQ(PageNumberLine(c.page, "MEMO.GB", s), std::string(c.spaces, ' ') + c.text)
        << c.pagepos << " " << c.linewidth;
  }
  PrintSettings s;
  s.FILENAME = true;
  s.PAGEPOS = 1;
  EXPECT_EQ(PageNumberLine(1, std::string(300, 'N'), s).size(), 255u);
}

// A page with its cache and pending counts, emitted to a memory port.
class EmitFixture : public ::testing::Test {
 protected:
  EmitFixture() {
    cache.Create(settings.HPSOFT);
    pending.fill(0);
    list.Create(static_cast<uint16_t>(settings.HPSOFT * 94));
  }
  void MakePage(uint8_t pagesize, uint8_t linewidth, const std::vector<std::string>& lines) {
    settings.PAGESIZE = pagesize;
    settings.LINEWIDTH = linewidth;
    page.Create(pagesize, linewidth);
    for (size_t n = 0; n < lines.size(); ++n) {
      std::memcpy(page.LineData(static_cast<int>(n + 1)), lines[n].data(), lines[n].size());
      page.MutableLength(static_cast<int>(n + 1)) = static_cast<uint8_t>(lines[n].size());
    }
  }
  // Makes the code resident, as the download pass would; it takes the next
  // free slot: (1, 33), (1, 34), ..., (1, 126), (2, 33), ...
  FontSlot Place(GbCode code, uint32_t uses) {
    PageCodeList one;
    one.Create(1);
    one.gb_codes[0] = code;
    one.count = 1;
    cache.BeginPage(one);
    EXPECT_TRUE(cache.MakeResident(GbGlyphKey(code)));
    pending[GbGlyphKey(code)] = uses;
    list.gb_codes[list.count++] = code;
    return cache.resident_map()[GbGlyphKey(code)];
  }
  std::string Emit(uint64_t page_number, std::string_view name = "MEMO.GB") {
    out.port->received.clear();
    EXPECT_TRUE(EmitPage(EmitPageContext{settings, page, list, cache, pending, *out.printer, out.op,
                                         page_number, name, pause}));
    return out.port->received;
  }
  std::vector<GbCode> Queue() const {
    std::vector<GbCode> codes;
    for (GlyphKey key : cache.Queue()) codes.push_back(GbCodeOfKey(key));
    return codes;
  }

  PrintSettings settings;
  PrinterHarness out;
  SlotCache cache;
  PageBuffer page;
  PageCodeList list;  // the codes placed, of a font file in GB2312 order: the codes are the keys
  PendingUses pending{};
  bool pause = false;
};

TEST_F(EmitFixture, TheExamplePageByteForByte) {
  settings.TOPMARGIN = 100;
  settings.PAGENUM = true;
  settings.PAGEPOS = 2;
  settings.FILENAME = false;
  MakePage(2, 84, {"Hi\xB0\xA1", ""});
  EXPECT_EQ(Place(0xB0A1, 5), (FontSlot{1, 33}));
  out.printer->SelectAsciiFont();  // on from the previous page
  out.printer->Flush();
  const std::string expected =
      "\x1b*p100YHi\x1b(1X!\r\n\r\n\r\n\x1b&f1y2X" + std::string(41, ' ') + "3\r\f";
  EXPECT_EQ(Emit(3), expected);
  EXPECT_EQ(pending[GbGlyphKey(0xB0A1)], 4u);
}

TEST_F(EmitFixture, SoftFontSelectedOnlyWhenItChanges) {
  settings.PAGENUM = false;
  MakePage(3, 84, {"\xB0\xA1\xB0\xA2\xB0\xA3", "\xB0\xA1x\xB0\xA1", ""});
  EXPECT_EQ(Place(0xB0A1, 9), (FontSlot{1, 33}));
  EXPECT_EQ(Place(0xB0A2, 9), (FontSlot{1, 34}));
  for (int k = 0; k < 92; ++k) Place(static_cast<GbCode>(0xC0A1 + k), 1);  // (1, 35..126)
  EXPECT_EQ(Place(0xB0A3, 9), (FontSlot{2, 33}));
  const std::string expected =
      "\x1b*p100Y"
      "\x1b(1X!\"\x1b(2X!\r\n"           // same font: one selection; new font: another
      "\x1b(1X!\x1b&f1y2Xx\x1b(1X!\r\n"  // ASCII between: both selected again
      "\r\n\f";
  EXPECT_EQ(Emit(1), expected);
  // The next page's first character selects its font again, and ASCII
  // needs no new selection while it stays selected.
  MakePage(1, 84, {"\xB0\xA1"});
  EXPECT_EQ(Emit(2), "\x1b*p100Y\x1b(1X!\r\n\f");
  MakePage(1, 84, {"ab"});
  EXPECT_EQ(Emit(3), "\x1b*p100Y\x1b&f1y2Xab\r\n\f");
  EXPECT_EQ(Emit(4), "\x1b*p100Yab\r\n\f");
}

TEST_F(EmitFixture, LineEndsPerPagePosition) {
  for (int pagepos = 0; pagepos <= 6; ++pagepos) {
    settings.PAGENUM = pagepos != 0;
    settings.PAGEPOS = static_cast<uint8_t>(pagepos == 0 ? 2 : pagepos);
    MakePage(5, 20, {"a", "", "b"});
    const std::string bytes = Emit(7);
    const int line_ends = static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
    const int expected = 5 + (pagepos == 0 ? 0 : pagepos <= 3 ? 1 : 2);
    EXPECT_EQ(line_ends, expected) << pagepos;
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), 1);
    EXPECT_EQ(bytes.back(), '\f');
    if (pagepos >= 4) {
      EXPECT_NE(bytes.find("7\r\n\r\na\r\n"), std::string::npos) << pagepos;
    } else if (pagepos >= 1) {
      EXPECT_EQ(bytes.substr(bytes.size() - 3), "7\r\f");
    }
  }
}

TEST_F(EmitFixture, LastUseMovesTheCodeToTheFront) {
  settings.PAGENUM = false;
  MakePage(1, 84, {"\xB0\xA1\xB0\xA2\xB0\xA2\xB0\xA3"});
  Place(0xB0A1, 3);
  Place(0xB0A2, 2);
  Place(0xB0A3, 1);
  Emit(1);
  EXPECT_EQ(pending[GbGlyphKey(0xB0A1)], 2u);
  EXPECT_EQ(pending[GbGlyphKey(0xB0A2)], 0u);
  EXPECT_EQ(pending[GbGlyphKey(0xB0A3)], 0u);
  // The code finished last stands first; all stay resident.
  EXPECT_EQ(Queue(), (std::vector<GbCode>{0xB0A3, 0xB0A2, 0xB0A1}));
  EXPECT_TRUE(cache.resident_map().IsResident(GbGlyphKey(0xB0A3)));
}

TEST_F(EmitFixture, LongAsciiRunsAndLargeUseCounts) {
  settings.PAGENUM = false;
  // Runs of ASCII longer than a word on both sides of a character, and a
  // character used more often than a page can print it.
  MakePage(2, 84, {"0123456789abcdef\xB0\xA1ghijklmnopq\xB0\xA1r", "\xB0\xA2stuvwxyz01234567"});
  Place(0xB0A1, 70000);
  Place(0xB0A2, 1);
  EXPECT_EQ(Emit(1),
            "\x1b*p100Y\x1b&f1y2X0123456789abcdef\x1b(1X!\x1b&f1y2Xghijklmnopq\x1b(1X!"
            "\x1b&f1y2Xr\r\n\x1b(1X\"\x1b&f1y2Xstuvwxyz01234567\r\n\f");
  EXPECT_EQ(pending[GbGlyphKey(0xB0A1)], 69998u);
  EXPECT_EQ(pending[GbGlyphKey(0xB0A2)], 0u);
  EXPECT_EQ(Queue(), (std::vector<GbCode>{0xB0A2, 0xB0A1}));
}

// The fewest bytes of selections ("\e(#X", "\e)#X") and shifts that print
// the fonts in turn, found the plain way: every (primary, secondary,
// shifted out) reached, from the ASCII font as the primary font; the end
// shifted in with the ASCII font as the primary font.
size_t FewestFontBytes(const std::vector<int>& fonts) {
  constexpr int kAscii = 0, kNone = -1;
  auto select = [](int font) { return size_t{3} + std::to_string(font).size(); };
  std::map<std::tuple<int, int, bool>, size_t> costs{{{kAscii, kNone, false}, 0}};
  for (const int f : fonts) {
    std::map<std::tuple<int, int, bool>, size_t> next;
    auto reach = [&](int p, int s, bool sh, size_t cost) {
      auto [at, fresh] = next.emplace(std::make_tuple(p, s, sh), cost);
      if (!fresh && cost < at->second) at->second = cost;
    };
    for (const auto& [state, cost] : costs) {
      const auto [p, s, sh] = state;
      if ((sh ? s : p) == f) {
        reach(p, s, sh, cost);
        continue;
      }
      if ((sh ? p : s) == f) reach(p, s, !sh, cost + 1);
      reach(sh ? p : f, sh ? f : s, sh, cost + select(f));       // where it prints
      reach(sh ? f : p, sh ? s : f, !sh, cost + select(f) + 1);  // the other, shifted to
    }
    costs = std::move(next);
  }
  size_t best = SIZE_MAX;
  for (const auto& [state, cost] : costs) {
    const auto [p, s, sh] = state;
    best = std::min(best, cost + (sh ? 1 : 0) + (p != kAscii ? select(kAscii) : 0));
  }
  return best;
}

// EVICTION=FARTHEST: random lines of characters of three soft fonts, ASCII
// and runs of spaces print with exactly the fewest bytes of selections and
// shifts; a line ends with a line feed alone, without its last spaces, and
// a long run of spaces is a move.
TEST_F(EmitFixture, ShiftedFormSelectsAndShiftsTheFewestBytes) {
  settings.EVICTION = Eviction::kFarthest;
  settings.PAGENUM = false;
  std::vector<GbCode> codes;
  for (int k = 0; k < 3 * 94; ++k) {
    codes.push_back(static_cast<GbCode>(0xB0A1 + (k / 94) * 0x100 + k % 94));
    Place(codes.back(), 100000);
  }
  std::mt19937 rng(5);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<std::string> lines;
    std::vector<int> fonts;  // of the bytes printed, spaces left out
    for (int n = 0; n < 8; ++n) {
      std::string line;
      while (line.size() < 70) {
        const unsigned pick = rng() % 10;
        if (pick < 6) {
          const int k = static_cast<int>(rng() % codes.size());
          line += static_cast<char>(codes[k] >> 8);
          line += static_cast<char>(codes[k] & 0xFF);
          fonts.push_back(1 + k / 94);
        } else if (pick < 8) {
          line += static_cast<char>('a' + rng() % 26);
          fonts.push_back(0);
        } else {
          line.append(1 + rng() % 14, ' ');
        }
      }
      lines.push_back(line);
    }
    MakePage(8, 84, lines);
    out.printer->SelectAsciiFont();
    // The ASCII font's ID names the macro's font, as the set-up gives it.
    out.printer->SetAsciiFontIdMacro(AsciiFontMacroOf(settings));
    out.printer->Flush();
    const std::string sent = Emit(1);
    size_t font_bytes = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
      if (sent[i] == '\x0e' || sent[i] == '\x0f') ++font_bytes;
      if (sent.compare(i, 2, "\x1b(") == 0 || sent.compare(i, 2, "\x1b)") == 0) {
        const size_t x = sent.find('X', i);
        ASSERT_NE(x, std::string::npos);
        font_bytes += x + 1 - i;
      }
    }
    EXPECT_EQ(font_bytes, FewestFontBytes(fonts));
    EXPECT_EQ(sent.find('\r'), std::string::npos);
    EXPECT_EQ(sent.find(" \n"), std::string::npos);
    EXPECT_EQ(static_cast<size_t>(std::count(sent.begin(), sent.end(), '\n')), lines.size());
  }
  // Thirteen spaces between two characters: a move of 13 x 60 decipoints.
  MakePage(1, 84, {"\xB0\xA1" + std::string(13, ' ') + "\xB0\xA2  "});
  EXPECT_EQ(Emit(2), "\x1b*p100Y\x1b(1X!\x1b&a+780H\"\n\x1b(0X\f");
}

// A line the page's list and counts do not account for is a fault of the
// program: a use more than counted, a code not in the printer, half a code.
TEST_F(EmitFixture, LinesNotAccountedForAreInternalFaults) {
  struct Case {
    const char* line;
    uint32_t uses;  // of 0xB0A1, the one code in the printer
    const char* message;
  };
  const Case cases[] = {
      {"\xB0\xA1\xB0\xA1", 1, "a character printed has a use counted"},
      {"\xB0\xA2", 1, "a character printed is in the printer"},
      {"\xB0\xA1\xB0\x41", 5, "a line holds whole codes"},
  };
  for (const Case& c : cases) {
    MakePage(1, 84, {c.line});
    if (!cache.resident_map().IsResident(GbGlyphKey(0xB0A1))) Place(0xB0A1, c.uses);
    pending[GbGlyphKey(0xB0A1)] = c.uses;
    EXPECT_DEATH(Emit(1), std::string("internal error: ") + c.message) << c.line;
  }
}

TEST_F(EmitFixture, PauseAfterThePage) {
  settings.PAUSE = true;
  settings.PAGENUM = false;
  MakePage(1, 84, {"x"});
  pause = true;
  out.op.pause_answers = {true, false};
  Emit(1);
  EXPECT_TRUE(pause);
  EXPECT_EQ(out.op.pauses, 1);
  // The page was written out before the wait.
  EXPECT_EQ(out.port->received.back(), '\f');
  Emit(2);  // the operator stops the pauses for this job
  EXPECT_FALSE(pause);
  Emit(3);
  EXPECT_EQ(out.op.pauses, 2);
  // PAUSE off: no pause even with the job flag on.
  settings.PAUSE = false;
  pause = true;
  Emit(4);
  EXPECT_EQ(out.op.pauses, 2);
}

}  // namespace
}  // namespace tv::tolvane
