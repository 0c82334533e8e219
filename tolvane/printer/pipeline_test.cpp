// The whole printing pipeline on generated documents: the page reader, the
// pre-scan counts, the download pass and the page emission, into a memory
// port, and the PCL decoded again as the printer would draw it.
#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <random>

#include "common/font_format/unicode_font.h"
#include "common/unicode/gb2312.h"
#include "tests/support/memory_port.h"
#include "tests/support/synthetic_font.h"
#include "tolvane/printer/page_emitter.h"
#include "tolvane/printer/print_session.h"
#include "tolvane/printer/printer_setup.h"
#include "tolvane/printer/printer_test_support.h"
#include "tolvane/text/text_test_support.h"

namespace tv::tolvane {
namespace {

using testing::RecordingProgress;
using testing::ScriptedOperator;
using testing::TempFile;

// Synthetic fonts, made once and removed at exit: 24 x 24 full, 24 x 24
// without rows 10..15, and 48 x 48 full.
struct Fonts {
  TempFile full24{tv::test::SyntheticFontFile(24, false)};
  TempFile short24{tv::test::SyntheticFontFile(24, true)};
  TempFile full48{tv::test::SyntheticFontFile(48, false, 32)};
};
const Fonts& TheFonts() {
  static const Fonts fonts;
  return fonts;
}

struct FontChoice {
  const std::string* path;
  int size;
  int32_t header;
};

// One run of the print driver's printing part: start-up, then jobs.
class Pipeline {
 public:
  Pipeline(const PrintSettings& s, FontChoice font) : settings(s), glyph_size_(font.size) {
    settings.FontFileName = *font.path;
    settings.HZSIZE = static_cast<uint8_t>(font.size);
    settings.HZHEADER = font.header;
  }

  void StartUp() {
    auto owned = std::make_unique<MemoryPort>();
    port = owned.get();
    tv::Expected<std::unique_ptr<PrintSession>> started =
        PrintSession::Start(settings, std::move(owned), op, progress);
    ASSERT_TRUE(started);
    session = std::move(*started);
  }

  // A print job over the file through the document pipeline; each page is
  // recorded as the reader left it before it goes to the printer.
  tv::Status PrintFile(const std::string& path, const std::string& name) {
    EXPECT_TRUE(session->input().Open(path));
    struct Recorder : PagePrinter {
      Pipeline& run;
      PagePrinter& inner;
      Recorder(Pipeline& r, PagePrinter& i) : run(r), inner(i) {}
      tv::Status PrintPage(const PrintedPage& p) override {
        const PrintSession& session = *run.session;
        // Before the first page is emitted, the pre-scan's counts are whole.
        if (!run.counted_) {
          run.counted_ =
              std::accumulate(session.pending().begin(), session.pending().end(), uint64_t{0});
        }
        std::vector<std::string> lines;
        for (int n = 1; n <= session.page().PageSize(); ++n) {
          const auto line = session.page().Line(n);
          lines.emplace_back(line.begin(), line.end());
          for (size_t j = 0; j < line.size(); ++j) {
            if (line[j] > 0xA0) {
              ++run.printed_;
              ++j;
            }
          }
        }
        run.pages.push_back(lines);
        run.numbers.push_back(p.number);
        run.names.emplace_back(p.file_name);
        tv::Status printed = inner.PrintPage(p);
        run.page_ends.push_back(run.port->received.size());
        if (p.printer_replaced != nullptr && *p.printer_replaced) {
          // The document goes again from its start, counted again.
          run.counted_.reset();
          run.printed_ = 0;
          run.pages.resize(run.pages_before_);
          run.numbers.resize(run.pages_before_);
          run.names.resize(run.pages_before_);
        }
        // (A page stopped half way leaves some of its glyphs not resident.)
        const PageCodeList* page = printed ? &session.list() : nullptr;
        EXPECT_EQ(session.cache().CheckInvariants(page), "") << "after page " << p.number;
        return printed;
      }
    };
    Recorder recorder(*this, session->page_printer());
    printed_ = 0;
    counted_.reset();
    tv::Expected<uint64_t> next = session->PrintDocument(name, recorder);
    EXPECT_TRUE(session->input().Close());
    if (!next) return next.failure();
    // Every use counted was printed once: no counter went below 0 and
    // every counter ends at 0.
    const PendingUses& pending = session->pending();
    EXPECT_EQ(printed_, counted_.value_or(0));
    EXPECT_EQ(progress.counted.back(), pages.size() - pages_before_);
    EXPECT_TRUE(std::all_of(pending.begin(), pending.end(), [](uint32_t u) { return u == 0; }));
    pages_before_ = pages.size();
    glyphs_to_download = 0;
    for (const auto& [number, to_send] : progress.started) glyphs_to_download += to_send;
    return {};
  }

  // Decodes what the device received and compares it with the pages the
  // reader produced.
  void CheckPrintout() {
    pcl2png::PclDecoder decoder([size = glyph_size_](const pcl2png::Glyph48& g) {
      return tv::test::IdentifySyntheticGlyph(g, size, 0);
    });
    decoder.Decode(port->received);
    downloads = decoder.downloads();
    // A pass downloads exactly the glyphs its page lacked.
    EXPECT_EQ(static_cast<uint64_t>(downloads), glyphs_to_download);
    ASSERT_EQ(decoder.errors(), std::vector<std::string>{});
    ASSERT_EQ(decoder.pages().size(), pages.size());
    EXPECT_EQ(decoder.pending_line(), "");
    for (size_t p = 0; p < pages.size(); ++p) {
      std::vector<std::string> got = decoder.pages()[p].lines;
      const std::string number_line = PageNumberLine(numbers[p], names[p], settings);
      std::vector<std::string> expected = pages[p];
      if (settings.PAGENUM && settings.PAGEPOS >= 4) {
        expected.insert(expected.begin(), {number_line, ""});
      } else if (settings.PAGENUM) {
        expected.push_back("");
        expected.push_back(number_line);
      }
      ASSERT_EQ(got, expected) << "page " << p;
      EXPECT_EQ(decoder.pages()[p].vertical_positions, std::vector<int>{settings.TOPMARGIN});
    }
  }

  PrintSettings settings;
  ScriptedOperator op;
  RecordingProgress progress;
  MemoryPort* port = nullptr;
  std::unique_ptr<PrintSession> session;
  std::vector<std::vector<std::string>> pages;
  std::vector<size_t> page_ends;  // bytes the device held after each page
  std::vector<uint64_t> numbers;
  std::vector<std::string> names;
  int downloads = 0;
  uint64_t glyphs_to_download = 0;

 private:
  int glyph_size_;
  uint64_t printed_ = 0;
  std::optional<uint64_t> counted_;
  size_t pages_before_ = 0;
};

// A random GB/HZ document over a pool of codes (several hundred, so that
// printers of 1..3 soft fonts fill up and reuse slots).
std::string RandomDocument(std::mt19937& rng, const std::vector<GbCode>& pool) {
  std::uniform_int_distribution<int> pick(0, 99);
  std::string doc;
  const int pieces = std::uniform_int_distribution<int>(0, 400)(rng);
  for (int i = 0; i < pieces; ++i) {
    const int k = pick(rng);
    const GbCode code = pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)];
    if (k < 40) {
      doc += static_cast<char>(GbRowByte(code));
      doc += static_cast<char>(GbCellByte(code));
    } else if (k < 60) {
      const int len = std::uniform_int_distribution<int>(1, 8)(rng);
      for (int j = 0; j < len; ++j) {
        doc += static_cast<char>(std::uniform_int_distribution<int>('!', '}')(rng));
      }
    } else if (k < 68) {
      doc += ' ';
    } else if (k < 76) {
      doc += pick(rng) < 50 ? "\r\n" : "\n";
    } else if (k < 84) {
      doc += "~{";
      const int len = std::uniform_int_distribution<int>(0, 6)(rng);
      for (int j = 0; j < len; ++j) {
        const GbCode c = pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)];
        doc += static_cast<char>(GbRowByte(c) - 0x80);
        doc += static_cast<char>(GbCellByte(c) - 0x80);
        if (pick(rng) < 10) doc += ' ';
      }
      if (pick(rng) < 80) doc += "~}";
    } else if (k < 86) {
      doc += '\f';
    } else if (k < 89) {
      doc += '\t';
    } else if (k < 91) {
      doc += "~~";
    } else if (k < 93) {
      doc += "~\n";
    } else {
      doc += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
    }
  }
  return doc;
}

std::vector<GbCode> CodePool(std::mt19937& rng) {
  std::vector<GbCode> pool;
  const int rows[] = {0xA1, 0xA3, 0xAB, 0xB0, 0xB1, 0xC4, 0xD6, 0xF7};
  for (int r : rows) {
    for (int n = 0; n < 60; ++n) {
      pool.push_back(
          MakeGbCode(static_cast<uint8_t>(r),
                     static_cast<uint8_t>(std::uniform_int_distribution<int>(0xA1, 0xFE)(rng))));
    }
  }
  return pool;
}

TEST(Pipeline, RandomDocumentsRoundTrip) {
  std::mt19937 rng(20261230);
  const std::vector<GbCode> pool = CodePool(rng);
  const Fonts& fonts = TheFonts();
  int runs_reusing_slots = 0;
  size_t pages_printed = 0;
  for (int trial = 0; trial < 150; ++trial) {
    PrintSettings s;
    s.HPSOFT = static_cast<uint8_t>(1 + trial % 3);
    s.PAGESIZE = static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 12)(rng));
    s.LINEWIDTH = static_cast<uint8_t>(std::uniform_int_distribution<int>(2, 60)(rng));
    s.PAGENUM = trial % 4 != 0;
    s.PAGEPOS = static_cast<uint8_t>(1 + trial % 6);
    s.FILENAME = trial % 5 == 0;
    s.TOPMARGIN = static_cast<uint16_t>(std::uniform_int_distribution<int>(0, 500)(rng));
    if (trial % 7 == 3) {
      s.PrintFrom = 2;
      s.PrintTo = 4;
    }
    const int font_kind = trial % 3;
    const FontChoice font = font_kind == 0   ? FontChoice{&fonts.full24.path(), 24, 0}
                            : font_kind == 1 ? FontChoice{&fonts.short24.path(), 24, 0}
                                             : FontChoice{&fonts.full48.path(), 48, 32};
    Pipeline run(s, font);
    run.StartUp();
    EXPECT_EQ(run.settings.HZSKIP, font_kind == 1);
    // Two files one after the other: the printer keeps its characters.
    TempFile first(RandomDocument(rng, pool));
    TempFile second(RandomDocument(rng, pool));
    ASSERT_TRUE(run.PrintFile(first.path(), "A.GB"));
    ASSERT_TRUE(run.PrintFile(second.path(), "B.HZ"));
    if (::testing::Test::HasFatalFailure()) return;
    run.CheckPrintout();
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "trial " << trial;
      return;
    }
    if (run.downloads > s.HPSOFT * 94) ++runs_reusing_slots;
    pages_printed += run.pages.size();
  }
  // The documents are varied enough to exercise slot reuse and many pages.
  EXPECT_GT(runs_reusing_slots, 50);
  EXPECT_GT(pages_printed, 1000u);
}

// "/z" between two files: the next page downloads every glyph anew, into
// slots from (1, 33) on, from the new font.
TEST(Pipeline, ResetBetweenFilesDownloadsAgain) {
  const Fonts& fonts = TheFonts();
  PrintSettings s;
  s.HPSOFT = 1;
  s.PAGENUM = false;
  Pipeline run(s, FontChoice{&fonts.full24.path(), 24, 0});
  run.StartUp();
  TempFile doc("\xB0\xA1\xB0\xA2\r\n");
  ASSERT_TRUE(run.PrintFile(doc.path(), "A.GB"));
  ASSERT_TRUE(run.session->OpenFont());
  const size_t before = run.port->received.size();
  ASSERT_TRUE(run.PrintFile(doc.path(), "A.GB"));
  const std::string second = run.port->received.substr(before);
  EXPECT_EQ(second.find("\x1b*c1d33E"), 0u);
  EXPECT_NE(second.find("\x1b*c1d34E"), std::string::npos);
  run.CheckPrintout();
}

TEST(Pipeline, TellsOfAnEncodingInDoubtOfInvalidSequencesAndOfUtf16) {
  const Fonts& fonts = TheFonts();
  PrintSettings s;
  s.PAGENUM = false;
  Pipeline run(s, FontChoice{&fonts.full24.path(), 24, 0});
  run.StartUp();
  std::string chinese;
  for (int i = 0; i < 50; ++i) chinese += "\xE4\xBD\xA0\xE5\xA5\xBD";
  TempFile in_doubt("caf\xC3\xA9\n");
  TempFile stray(chinese + "It\x92s\n");
  TempFile utf16(std::string("\xFF\xFE\x60\x4F\x7D\x59", 6));
  ASSERT_TRUE(run.PrintFile(in_doubt.path(), "A.TXT"));
  EXPECT_EQ(run.progress.doubts, std::vector<std::string>{"UTF-8"});
  EXPECT_TRUE(run.progress.invalid.empty());
  ASSERT_TRUE(run.PrintFile(stray.path(), "B.TXT"));
  EXPECT_EQ(run.progress.doubts.size(), 1u);
  EXPECT_EQ(run.progress.invalid, std::vector<uint64_t>{1});
  ASSERT_TRUE(run.PrintFile(utf16.path(), "C.TXT"));
  EXPECT_EQ(run.progress.read_as_utf16, 1);
  EXPECT_EQ(run.pages.back()[0], "\xC4\xE3\xBA\xC3");
}

// A printer that refuses the byte at position k, for every k of a small
// job: after the retry the device holds exactly the bytes of a run without
// failure.
TEST(Pipeline, PrinterFailingAtEveryByte) {
  const Fonts& fonts = TheFonts();
  PrintSettings s;
  s.HPSOFT = 1;
  s.PAGESIZE = 3;
  TempFile doc("Hi \xB0\xA1\xB0\xA2\r\n~{0!~}\f\xB0\xA1z\r\n");
  std::string reference;
  {
    Pipeline run(s, FontChoice{&fonts.full24.path(), 24, 0});
    run.StartUp();
    ASSERT_TRUE(run.PrintFile(doc.path(), "A.GB"));
    run.session->printer().Flush();
    run.CheckPrintout();
    reference = run.port->received;
  }
  ASSERT_GT(reference.size(), 800u);
  // The set-up (plain writes, no retry) is the first part of the stream.
  const size_t setup = PrinterSetupBytes(s, BuildLineSpacingCommand(s.LINESPACING)).size();
  for (size_t k = setup; k < reference.size(); ++k) {
    Pipeline run(s, FontChoice{&fonts.full24.path(), 24, 0});
    run.StartUp();
    run.port->FailAt(k);
    ASSERT_TRUE(run.PrintFile(doc.path(), "A.GB"));
    run.session->printer().Flush();
    ASSERT_EQ(run.port->received, reference) << "failing at byte " << k;
    ASSERT_EQ(run.op.printing_errors, 1) << k;
  }
  // The operator gives up: the document ends with that error, and the
  // device keeps the bytes before the failed one.
  Pipeline run(s, FontChoice{&fonts.full24.path(), 24, 0});
  run.StartUp();
  run.port->FailAt(setup + 500);
  run.op.retry_answers = {false};
  const tv::Status printed = run.PrintFile(doc.path(), "A.GB");
  ASSERT_FALSE(printed);
  EXPECT_EQ(printed.error(), kGivenUpText);
  run.session->printer().DeliverPending();
  EXPECT_EQ(run.port->received, reference.substr(0, setup + 500));
}

// The front end stops the document (Ctrl-C, a cancelled job), in a glyph
// report or at an interrupted write: the document ends with a cancelled
// error at once, nothing more is sent, and what was sent and not yet
// written still reaches the device at the end.
TEST(Pipeline, StopAnsweredByTheFrontEndEndsTheDocument) {
  const Fonts& fonts = TheFonts();
  PrintSettings s;
  s.HPSOFT = 1;
  TempFile doc("\xB0\xA1\xB0\xA2\xB0\xA3\r\n\f\xB0\xA4z\r\n");
  std::string reference;
  {
    Pipeline clean(s, FontChoice{&fonts.full24.path(), 24, 0});
    clean.StartUp();
    ASSERT_TRUE(clean.PrintFile(doc.path(), "A.GB"));
    reference = clean.port->received;
  }
  const size_t setup = PrinterSetupBytes(s, BuildLineSpacingCommand(s.LINESPACING)).size();
  for (const bool at_write : {false, true}) {
    SCOPED_TRACE(at_write ? "at an interrupted write" : "in a glyph report");
    Pipeline run(s, FontChoice{&fonts.full24.path(), 24, 0});
    run.StartUp();
    if (at_write) {
      run.port->InterruptAt(setup + 400);
      run.op.interrupt_answers = {Reply::kStop};
    } else {
      run.progress.stop_after_glyphs = 2;
    }
    const tv::Status printed = run.PrintFile(doc.path(), "A.GB");
    ASSERT_FALSE(printed);
    EXPECT_EQ(printed.failure().kind, tv::ErrorKind::kCancelled);
    EXPECT_EQ(run.pages.size(), 1u);
    EXPECT_EQ(run.progress.sent.size(), at_write ? 3u : 2u);
    if (at_write) {
      EXPECT_EQ(run.port->received, reference.substr(0, setup + 400));
    }
    run.session->DeliverPending(/*at_once=*/true);
    const std::string& got = run.port->received;
    EXPECT_EQ(got, reference.substr(0, got.size()));
    EXPECT_GT(got.size(), setup + 2 * 288);  // two glyph downloads at least
  }
}

// A Unicode font file with a glyph for each of `codes` (24 x 24, blank).
std::string UnicodeFontOf(const std::vector<GbCode>& codes) {
  std::vector<char32_t> points;
  for (const GbCode code : codes) points.push_back(tv::unicode::Gb2312ToUnicode(code));
  std::sort(points.begin(), points.end());
  const auto prologue = tv::font_format::UnicodeFontPrologue(24, points);
  EXPECT_TRUE(prologue);
  std::string file(prologue->begin(), prologue->end());
  file.append(points.size() * font_format::kSmallGlyphBytes, '\0');
  return file;
}

// A network printer whose connection drops while page 2 goes out: the new
// printer gets the document again from page 1 (the old one may have thrown
// page 1 away), and the pages download exactly what they would in a clean
// run, with a font file in GB2312 order and with a Unicode font file alike. Page 2's last ten
// glyphs are used there only, its first ten again on page 4; page 3 brings 84 new ones to a printer
// of 94 slots, so ten must go: the ten page 2 used for the last time, never the ten page 4 needs.
TEST(Pipeline, DocumentPrintedAgainAfterALostConnectionKeepsItsUses) {
  std::vector<GbCode> codes;
  std::string text;
  auto add_page = [&](uint8_t row, int count) {
    for (int i = 0; i < count; ++i) {
      const GbCode code = MakeGbCode(row, static_cast<uint8_t>(0xA1 + i));
      if (row != 0xB1 || count == 20) codes.push_back(code);
      text += static_cast<char>(GbRowByte(code));
      text += static_cast<char>(GbCellByte(code));
      if (i % 10 == 9) text += "\r\n";
    }
    text += '\f';
  };
  add_page(0xB0, 20);  // page 1: the glyphs a Unicode font gives the first keys
  add_page(0xB1, 20);
  add_page(0xB2, 84);
  add_page(0xB1, 10);
  TempFile doc(text);
  TempFile unicode_font(UnicodeFontOf(codes));
  const Fonts& fonts = TheFonts();
  for (const std::string* font : {&fonts.full24.path(), &unicode_font.path()}) {
    SCOPED_TRACE(*font == unicode_font.path() ? "Unicode font file" : "GB2312 font file");
    PrintSettings s;
    s.HPSOFT = 1;
    s.ENCODING = TextEncoding::kGbHz;
    size_t page1_end = 0;
    {
      Pipeline clean(s, FontChoice{font, 24, 0});
      clean.StartUp();
      ASSERT_TRUE(clean.PrintFile(doc.path(), "A.GB"));
      ASSERT_EQ(clean.page_ends.size(), 4u);
      page1_end = clean.page_ends[0];
    }
    Pipeline run(s, FontChoice{font, 24, 0});
    run.StartUp();
    run.port->reconnect_on_retry = true;
    run.port->FailAt(page1_end + 200);
    ASSERT_TRUE(run.PrintFile(doc.path(), "A.GB"));
    ASSERT_EQ(run.port->connection_starts.size(), 1u);
    const std::vector<std::pair<uint64_t, int>> downloads = {{1, 20}, {2, 20}, {1, 20},
                                                             {2, 20}, {3, 84}, {4, 0}};
    EXPECT_EQ(run.progress.started, downloads);
  }
}

}  // namespace
}  // namespace tv::tolvane
