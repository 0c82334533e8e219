// Fuzz target for the page readers. The first bytes of an input choose the
// settings (PAGESIZE, LINEWIDTH 1..254, HPSOFT, HZSKIP, the reader, the HZ
// mode at the start, LINEBREAK=RULES; the fifth the UTF-8, GB18030, UTF-16, Shift_JIS, EUC-JP or
// EUC-KR reader and a Unicode font file); the rest is the text file. Every page of the file is read
// and checked: each line within its room and made of bytes 0x20..0x7F and whole GbCodes, the code
// list exact with count <= PageCodeLimit, and every call consuming input until the input ends. The
// readers that have a rule-by-rule twin (GB/HZ, BIG5, the Unicode readers) are also held against
// it, page by page.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tolvane/text/big5_reader.h"
#include "tolvane/text/encoding_detect.h"
#include "tolvane/text/gb_hz_reader.h"
#include "tolvane/text/page_invariants.h"
#include "tolvane/text/page_reader.h"
#include "tolvane/text/prescan.h"
#include "tolvane/text/unicode_reader.h"

namespace {

using namespace tv::tolvane;

constexpr size_t kSettingsBytes = 5;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "page reader fault: %s\n", what.c_str());
  std::abort();
}

// A second reader over the same text: the rule-by-rule twin of the reader.
struct RulesReader {
  PageBuffer page;
  PageCodeList list;
  InputFile input;
  PageReadState state{input, page, list};
};

bool SamePage(const PageReadState& a, const PageReadState& b) {
  if (a.HzMode != b.HzMode || a.list->count != b.list->count ||
      a.input->Offset() != b.input->Offset()) {
    return false;
  }
  for (int i = 0; i < a.list->count; ++i) {
    if (a.list->KeyAt(i) != b.list->KeyAt(i)) return false;
  }
  for (int n = 1; n <= a.page->PageSize(); ++n) {
    const auto x = a.page->Line(n);
    const auto y = b.page->Line(n);
    if (!std::equal(x.begin(), x.end(), y.begin(), y.end())) return false;
  }
  return true;
}

// The text as a file, for InputFile to open.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) : fd_(memfd_create("page_reader_fuzz", 0)) {
    if (fd_ < 0) Fail("memfd_create");
    size_t done = 0;
    while (done < size) {
      const ssize_t n = write(fd_, data + done, size - done);
      if (n <= 0) Fail("write");
      done += static_cast<size_t>(n);
    }
  }
  ~MemoryFile() { close(fd_); }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

// A Unicode font's glyphs: every third ideograph, kana, some hangul, the
// ideographic punctuation, every other full-width form, and the white
// square.
const std::vector<char32_t>& FuzzFontPoints() {
  static const std::vector<char32_t> points = [] {
    std::vector<char32_t> p = {0x25A1};
    for (char32_t c = 0x3001; c <= 0x301F; ++c) p.push_back(c);  // the break rules' marks
    for (char32_t c = 0x3041; c <= 0x30FF; ++c) p.push_back(c);
    for (char32_t c = 0x4E00; c <= 0x9FFF; c += 3) p.push_back(c);
    for (char32_t c = 0xAC00; c <= 0xB000; ++c) p.push_back(c);
    for (char32_t c = 0xFF01; c <= 0xFF5E; c += 2) p.push_back(c);
    p.push_back(0x20000);
    return p;
  }();
  return points;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSettingsBytes) return 0;
  const auto pagesize = static_cast<uint8_t>(1 + data[0] % 255);
  const auto linewidth = static_cast<uint8_t>(1 + data[1] % 254);
  // Mostly few soft fonts, so that the code limit is reached.
  const auto hpsoft = static_cast<uint8_t>(data[2] & 0x80 ? 1 + data[2] % 87 : 1 + data[2] % 3);
  ReaderOptions options;
  options.hz_skip = data[3] & 1;
  const bool big5 = data[3] & 2;
  options.encoding = big5 ? TextEncoding::kBig5 : TextEncoding::kGbHz;
  const bool hz_mode = data[3] & 4;
  options.line_break = data[3] & 8;
  options.hang_room = static_cast<uint8_t>((data[3] >> 4) % (kMostHangRoom + 1));
  // data[4]: the UTF-8, GB18030 or UTF-16 reader instead, and a Unicode
  // font file (every reader then lists glyph keys).
  if ((data[4] & 3) == 1) options.encoding = TextEncoding::kUtf8;
  if ((data[4] & 3) == 2) options.encoding = TextEncoding::kGb18030;
  const bool utf16 = (data[4] & 3) == 3;
  // Bits 3 and 4: the Shift_JIS, EUC-JP or EUC-KR reader instead.
  static constexpr TextEncoding kTableEncodings[] = {TextEncoding::kShiftJis, TextEncoding::kEucJp,
                                                     TextEncoding::kEucKr};
  if ((data[4] >> 3 & 3) != 0 && !utf16) options.encoding = kTableEncodings[(data[4] >> 3 & 3) - 1];
  const bool unicode_font = data[4] & 4;
  const bool gb_hz = options.encoding == TextEncoding::kGbHz && !unicode_font && !utf16;

  PageBuffer page;
  page.Create(pagesize, linewidth);
  PageCodeList list;
  list.Create(static_cast<uint16_t>(hpsoft * 94));

  MemoryFile file(data + kSettingsBytes, size - kSettingsBytes);
  InputFile input;
  if (!input.Open(file.path())) Fail("open");
  PageReadState state(input, page, list, options);
  state.HzMode = hz_mode;
  UnicodeGlyphMap glyphs(FuzzFontPoints());
  if (unicode_font) state.unicode.glyphs = &glyphs;
  const PageReader reader =
      utf16 ? ReadUtf16Page : SelectPageReader(options.encoding, unicode_font);
  if (options.encoding == TextEncoding::kUtf8) {
    const tv::Expected<AutoVerdict> whole = TellWholeInput(input);
    if (!whole) Fail("detection");
    if (input.Offset() != 0) Fail("detection did not rewind");
    // ENCODING=AUTO counts what a pass with the reader it chose counts,
    // also when the print range ends after the first page.
    for (const uint32_t to : {kNoLastPage, uint32_t{1}}) {
      InputFile told_input;
      if (!told_input.Open(file.path())) Fail("open");
      PageBuffer told_page;
      told_page.Create(pagesize, linewidth);
      PageCodeList told_list;
      told_list.Create(list.PageCodeLimit);
      PageReadState told_state(told_input, told_page, told_list, options);
      if (unicode_font) told_state.unicode.glyphs = &glyphs;
      PageRange range;
      range.to = to;
      PendingUses uses;
      if (unicode_font) uses.Resize(glyphs.glyph_count());
      const tv::Expected<TellingScan> told = ScanPendingUsesTellingUtf8(
          told_state, SelectPageReader(TextEncoding::kGbHz, unicode_font), range, uses);
      if (!told) Fail("telling scan");
      InputFile alone_input;
      if (!alone_input.Open(file.path())) Fail("open");
      PageReadState alone_state(alone_input, told_page, told_list, options);
      if (unicode_font) alone_state.unicode.glyphs = &glyphs;
      PendingUses alone_uses;
      if (unicode_font) alone_uses.Resize(glyphs.glyph_count());
      const tv::Expected<uint64_t> pages =
          ScanPendingUses(alone_state, told->reader, range, alone_uses);
      if (!pages || *pages != told->pages ||
          !std::equal(uses.begin(), uses.end(), alone_uses.begin(), alone_uses.end())) {
        Fail("the telling scan counts otherwise than its reader alone");
      }
    }
  }

  // The twin without the fast path: the GB/HZ one, the BIG5 one, or a
  // Unicode reader's (on the same glyph map: the reader has looked up each
  // character of the page before, so the twin finds the keys it gave).
  const PageReader twin = gb_hz                    ? ReadGbHzPageByRules
                          : reader == ReadBig5Page ? ReadBig5PageByRules
                                                   : UnicodeReaderByRules(reader);
  RulesReader rules;
  if (twin != nullptr) {
    rules.page.Create(pagesize, linewidth);
    rules.list.Create(list.PageCodeLimit);
    if (!rules.input.Open(file.path())) Fail("open");
    rules.state.options = options;
    rules.state.HzMode = hz_mode;
    if (unicode_font) rules.state.unicode.glyphs = &glyphs;
  }

  // At least one page, as the print job reads; then until the input ends.
  size_t pages = 0;
  do {
    const uint64_t before = input.Offset();
    const bool at_end = input.AtEnd();
    reader(state);
    ++pages;
    const std::string fault = CheckPageInvariants(page, list, options.line_break);
    if (!fault.empty()) Fail("page " + std::to_string(pages) + ": " + fault);
    if (!at_end && input.Offset() <= before) Fail("a page read consumed nothing");
    if (input.Offset() > size - kSettingsBytes) Fail("read past the end");
    if ((options.encoding != TextEncoding::kGbHz || utf16) && state.HzMode != hz_mode) {
      Fail("a reader without HZ changed HzMode");
    }
    if (list.glyph_refs != unicode_font) Fail("glyph keys listed for the wrong font");
    if (!unicode_font) {
      // The uses the reader counted as it listed (what the pre-scan adds
      // up) are the codes in the lines.
      std::vector<uint32_t> in_lines(kGbTableSize, 0);
      for (int n = 1; n <= page.PageSize(); ++n) {
        const auto line = page.Line(n);
        for (size_t i = 0; i + 1 < line.size(); ++i) {
          if (line[i] <= 0xA0) continue;
          ++in_lines[static_cast<size_t>(GbIndex(MakeGbCode(line[i], line[i + 1])))];
          ++i;
        }
      }
      for (int i = 0; i < list.count; ++i) {
        if (list.UsesOf(list.gb_codes[i]) !=
            in_lines[static_cast<size_t>(GbIndex(list.gb_codes[i]))]) {
          Fail("a code's uses on the page miscounted");
        }
      }
    }
    if (unicode_font) {
      std::vector<bool> keyed(glyphs.glyph_count(), false);
      for (int i = 0; i < list.count; ++i) {
        const GlyphKey key = list.KeyAt(i);
        if (key >= glyphs.KeyCount()) Fail("a key the map never gave");
        if (glyphs.RecordOf(key) >= glyphs.glyph_count()) Fail("a record past the font");
        if (keyed[key]) Fail("a glyph listed twice on a page");
        keyed[key] = true;
      }
      // The reader's count of each glyph's uses on the page (what the
      // pre-scan adds up) is the number of its codes in the lines.
      std::vector<uint32_t> in_lines(list.count, 0);
      for (int n = 1; n <= page.PageSize(); ++n) {
        const auto line = page.Line(n);
        for (size_t i = 0; i + 1 < line.size(); ++i) {
          if (line[i] <= 0xA0) continue;
          const size_t index =
              static_cast<size_t>(PageRef::OfBytes(line[i], line[i + 1]).position());
          if (index >= in_lines.size()) Fail("a page-local reference past the list");
          ++in_lines[index];
          ++i;
        }
      }
      for (int i = 0; i < list.count; ++i) {
        if (state.unicode.ref_of[list.KeyAt(i)].uses != in_lines[static_cast<size_t>(i)]) {
          Fail("a glyph's uses on the page miscounted");
        }
      }
    }
    if (twin != nullptr) {
      twin(rules.state);
      if (!SamePage(state, rules.state)) {
        Fail("page " + std::to_string(pages) + ": the fast path and the rules differ");
      }
      if (list.not_in_font != rules.list.not_in_font ||
          state.unicode.invalid_sequences != rules.state.unicode.invalid_sequences) {
        Fail("page " + std::to_string(pages) + ": the fast path and the rules count " +
             std::to_string(list.not_in_font) + " and " + std::to_string(rules.list.not_in_font) +
             " characters not in the font, " + std::to_string(state.unicode.invalid_sequences) +
             " and " + std::to_string(rules.state.unicode.invalid_sequences) +
             " invalid sequences");
      }
      for (int i = 0; unicode_font && i < list.count; ++i) {
        if (state.unicode.ref_of[list.KeyAt(i)].uses !=
            rules.state.unicode.ref_of[rules.list.KeyAt(i)].uses) {
          Fail("page " + std::to_string(pages) + ": the fast path and the rules count otherwise");
        }
      }
    }
  } while (!input.AtEnd());
  return 0;
}
