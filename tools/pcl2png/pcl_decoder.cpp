/*
 * Turns a PCL byte stream into pages of positioned marks, character bitmaps and lines of text. Run
 * walks the bytes: text goes to PrintByte, and escape sequences are split into commands that
 * Execute offers to one handler after another. A handler whose command carries binary data takes
 * it from the stream by moving Run's index, and a macro call sends the stored body through Run
 * again. Fonts, macros, margins and motion indexes carry over from page to page, while EndPage
 * hands over the finished page. Problems are noted through Error, and decoding goes on where it
 * can.
 */
#include "tools/pcl2png/pcl_decoder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>

#include "common/pcl/glyph_compression.h"
#include "common/pcl/pcl_formats.h"
#include "common/pcl/soft_font.h"

namespace tv::pcl2png {
namespace {

constexpr char kEsc = 0x1B;
// A macro definition has to end with exactly these bytes, because the end is found by a plain
// search.
constexpr std::string_view kMacroEnd = "\x1b&f1X";

bool IsGroupChar(uint8_t c) { return c >= 0x60 && c <= 0x7E; }
// Tells the two kinds of escape apart by the byte after ESC: one in this range opens a command
// with a value, any other makes a two-character escape.
bool IsParameterizedChar(uint8_t c) { return c >= 0x21 && c <= 0x2F; }

// An empty value counts as 0, and the number ends at a decimal point, so "12.5" gives 12. Commands
// that need the fraction use ValueReal.
int ValueInt(const std::string& value) {
  if (value.empty()) return 0;
  return static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
}

double ValueReal(const std::string& value) {
  if (value.empty()) return 0;
  return std::strtod(value.c_str(), nullptr);
}

// The advance of a character of the soft fonts: delta X of the character
// descriptor, in quarter dots.
double SoftAdvance() { return ((pcl::kCharDescriptor[14] << 8) | pcl::kCharDescriptor[15]) / 4.0; }

}  // namespace

// Nothing is reset here: a second call carries on with the fonts, cursor and unfinished page that
// the first one left.
void PclDecoder::Decode(std::string_view stream) { Run(stream, 0); }

void PclDecoder::ResetCursor() {
  // The first baseline lies three quarters of a line below the top margin, 37.5 dots at the
  // default line height of 50.
  x_ = left_margin_;
  y_ = kTopMargin + 0.75 * vmi_;
}

// Stream and macro bodies are read alike and change the same page and state; `depth` is 0 for the
// stream and grows by one with each nested macro. A command has to be complete within `s`.
void PclDecoder::Run(std::string_view s, int depth) {
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t b = static_cast<uint8_t>(s[i]);
    if (b != kEsc) {
      ++i;
      if (b == '\r') {
        // Remembered for EndPage, which then records the line even if no text was printed on it.
        line_has_cr_ = true;
        x_ = left_margin_;
      } else if (b == '\n') {
        if (lf_returns_) x_ = left_margin_;
        LineFeed();
        // An empty line is recorded too, so blank lines keep their place in the page's text.
        page_.lines.push_back(line_);
        line_.clear();
        line_has_cr_ = false;
        ++page_.line_ends;
      } else if (b == '\f') {
        EndPage();
      } else if (b == 0x0E) {
        shifted_out_ = true;
      } else if (b == 0x0F) {
        shifted_out_ = false;
      } else {
        PrintByte(b);
      }
      continue;
    }
    if (i + 1 >= s.size()) {
      Error("ESC at the end of the stream");
      return;
    }
    const uint8_t c = static_cast<uint8_t>(s[i + 1]);
    if (!IsParameterizedChar(c)) {
      if (c == 'E') {
        ++resets_;
        fonts_.clear();
        macros_.clear();
        primary_ = Primary::kNone;
        secondary_soft_ = 0;
        secondary_ascii_ = false;
        secondary_pitch_ = 0;
        ascii_ids_.clear();
        blanks_.clear();
        lf_returns_ = false;
        shifted_out_ = false;
        // At 300 dots per inch, 30 dots are 10 characters per inch and 50 dots are 6 lines per
        // inch.
        hmi_ = 30;
        vmi_ = 50;
        left_margin_ = 0;
        wrap_ = false;
        // Has to come after the margin and line height are set, since the cursor is worked out
        // from both.
        ResetCursor();
      } else {
        Error(std::string("unknown two-character escape ") + static_cast<char>(c));
      }
      i += 2;
      continue;
    }
    PclCommand cmd;
    cmd.parameterized = static_cast<char>(c);
    i += 2;
    if (i < s.size() && IsGroupChar(static_cast<uint8_t>(s[i]))) cmd.group = s[i++];
    // One escape may chain several commands: a terminator from 0x60 up means that another value
    // follows under the same prefix and group. ESC &f5y3X gives &f5Y, then &f3X, which picks macro
    // 5 and runs it. Letters are stored in upper case, so handlers compare one form.
    for (;;) {
      std::string value;
      while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.' ||
                              s[i] == '+' || s[i] == '-')) {
        value += s[i++];
      }
      if (i >= s.size()) {
        Error("command cut off at the end of the stream");
        return;
      }
      const uint8_t term = static_cast<uint8_t>(s[i++]);
      bool more;
      if (term >= 0x60 && term <= 0x7E) {
        more = true;
      } else if (term >= 0x40 && term <= 0x5E) {
        more = false;
      } else {
        // The bad byte is already consumed; what follows is read as ordinary bytes again.
        Error("bad command terminator");
        break;
      }
      cmd.letter = static_cast<char>(more ? term - 0x20 : term);
      cmd.value = value;
      cmd.pages_before = pages_.size();
      // Recorded before it is executed, so the commands of a macro body are listed after the call
      // that ran them.
      commands_.push_back(cmd);
      Execute(cmd, s, &i, depth);
      if (!more) break;
    }
  }
}

void PclDecoder::Execute(const PclCommand& cmd, std::string_view s, size_t* i, int depth) {
  // The first handler that returns true ends the chain. A handler that returns false has changed
  // nothing, so the next one sees the same state and index.
  const bool known = ExecuteMacro(cmd, s, i, depth) || ExecuteFontSelection(cmd) ||
                     ExecuteSoftFontData(cmd, s, i) || ExecuteMotion(cmd);
  if (!known) {
    Error(std::string("unknown command ") + cmd.parameterized +
          (cmd.group ? std::string(1, cmd.group) : "") + cmd.value + cmd.letter);
  }
}

// Returns a view into `s`, not a copy, and moves the index past it. When fewer than `n` bytes are
// left, the index goes to the end, so that Run stops instead of reading the remains as text.
std::optional<std::string_view> PclDecoder::TakeData(std::string_view s, size_t* i, size_t n) {
  if (*i + n > s.size()) {
    Error("binary data cut off");
    *i = s.size();
    return std::nullopt;
  }
  std::string_view data = s.substr(*i, n);
  *i += n;
  return data;
}

// The Y command sets the ID that the later X commands work on: 0 defines, 2 and 3 execute, 6
// deletes all macros. A failed macro command still returns true, because it was recognized and its
// error is already noted.
bool PclDecoder::ExecuteMacro(const PclCommand& cmd, std::string_view s, size_t* i, int depth) {
  const char p = cmd.parameterized;
  const char g = cmd.group;
  const char l = cmd.letter;
  const int v = ValueInt(cmd.value);
  if (p == '&' && g == 'f' && l == 'Y') {
    macro_id_ = v;
  } else if (p == '&' && g == 'f' && l == 'X') {
    if (v == 6) {
      macros_.clear();
    } else if (v == 0) {
      const size_t end = s.find(kMacroEnd, *i);
      if (end == std::string_view::npos) {
        Error("macro definition without end");
        *i = s.size();
        return true;
      }
      // The body is stored as raw bytes and skipped; its commands take effect when the macro is
      // executed.
      macros_[macro_id_] = std::string(s.substr(*i, end - *i));
      *i = end + kMacroEnd.size();
    } else if (v == 2 || v == 3) {
      auto it = macros_.find(macro_id_);
      if (it == macros_.end()) {
        Error("macro " + std::to_string(macro_id_) + " executed but not defined");
      } else if (depth > 2) {
        // Calls are accepted at depths 0, 1 and 2, so bodies run at most three deep, and a macro
        // that calls itself ends here.
        Error("macros nested too deep");
      } else {
        // Run works on a view, and the body may redefine or delete macros or reset the printer,
        // which would free the stored string under it. The copy lives until Run returns.
        const std::string body = it->second;
        Run(body, depth + 1);
      }
    } else {
      Error("macro control " + cmd.value);
    }
  } else {
    return false;
  }
  return true;
}

// Commands that open with '(' set the primary font and those with ')' the secondary one; PrintByte
// chooses between them by the shift state.
bool PclDecoder::ExecuteFontSelection(const PclCommand& cmd) {
  const char p = cmd.parameterized;
  const char g = cmd.group;
  const char l = cmd.letter;
  const int v = ValueInt(cmd.value);
  if (p == '(' && g == 's' && l == 'T') {
    primary_ = Primary::kAscii;
    ascii_typeface_ = cmd.value.empty() ? 0 : cmd.value[0];
  } else if (p == '(' && g == 's' && l == 'H') {
    // Selecting a fixed-pitch font sets the motion index to its pitch.
    const double pitch = ValueReal(cmd.value);
    // A pitch of 12 gives 25 dots. Zero or less leaves the index as it was, which also avoids
    // dividing by zero.
    if (pitch > 0) hmi_ = 300 / pitch;
  } else if (p == '(' && g == 's' && (l == 'P' || l == 'S' || l == 'B')) {
    // Attributes of the font selection; the typeface completes it.
  } else if (p == '(' && g == 0 && l == 'X' && ascii_ids_.count(v) != 0) {
    // IDs given to the ASCII font are tested before the soft fonts, otherwise they would be
    // reported as undefined soft fonts.
    primary_ = Primary::kAscii;
  } else if (p == ')' && g == 0 && l == 'X' && ascii_ids_.count(v) != 0) {
    secondary_ascii_ = true;
  } else if (p == '(' && g == 0 && l == 'X') {
    if (fonts_.count(v) == 0) {
      Error("soft font " + std::to_string(v) + " selected but not defined");
    }
    // The ID is selected even if it is not defined, so PrintByte notes the characters it cannot
    // find.
    primary_ = Primary::kSoft;
    primary_soft_ = v;
  } else if (p == ')' && g == 0 && l == 'X') {
    if (fonts_.count(v) == 0) {
      Error("soft font " + std::to_string(v) + " selected but not defined");
    }
    secondary_soft_ = v;
    secondary_ascii_ = false;
  } else if (p == ')' && g == 's' && l == 'T') {
    secondary_ascii_ = true;
  } else if (p == ')' && g == 's' && l == 'H') {
    // Kept apart from `hmi_`, so shifting back in finds the primary pitch unchanged.
    secondary_pitch_ = ValueReal(cmd.value);
  } else if (p == ')' && g == 's' && (l == 'P' || l == 'S' || l == 'B')) {
  } else if (p == ')' && g == 0 && l == 'U') {
  } else if (p == '(' && g == 0 && l == 'U') {
    // Symbol set.
  } else {
    return false;
  }
  return true;
}

// The D and E commands set the font ID and character code that later data commands use, so a
// download sends the ID, the header, then a code and its data for each character. For both W
// commands the value is the number of bytes that follow.
bool PclDecoder::ExecuteSoftFontData(const PclCommand& cmd, std::string_view s, size_t* i) {
  const char p = cmd.parameterized;
  const char g = cmd.group;
  const char l = cmd.letter;
  const int v = ValueInt(cmd.value);
  if (p == '*' && g == 'c' && l == 'D') {
    font_id_ = v;
  } else if (p == '*' && g == 'c' && l == 'E') {
    char_code_ = v;
  } else if (p == '*' && g == 'c' && l == 'F') {
    if (v == 0) fonts_.clear();
    if (v == 6) {
      // The font printing gets the last font ID.
      const bool ascii = shifted_out_ ? secondary_ascii_ : primary_ == Primary::kAscii;
      if (ascii) {
        // From here on, selecting this ID selects the ASCII font.
        ascii_ids_[font_id_] = true;
      } else {
        Error("a font ID given to a font other than the ASCII font");
      }
    }
  } else if (p == ')' && g == 's' && l == 'W') {
    if (auto data = TakeData(s, i, static_cast<size_t>(v))) SoftFontHeader(*data);
  } else if (p == '(' && g == 's' && l == 'W') {
    if (auto data = TakeData(s, i, static_cast<size_t>(v))) CharacterData(*data);
  } else {
    return false;
  }
  return true;
}

void PclDecoder::SoftFontHeader(std::string_view data) {
  // The header, portrait or landscape.
  const size_t turn = pcl::kHeaderOrientationIndex;
  const bool landscape = data.size() > turn && data[turn] == 1;
  std::string expected(reinterpret_cast<const char*>(pcl::kSoftFontHeader.data()),
                       pcl::kSoftFontHeader.size());
  // One template serves both orientations, with only this byte changed.
  if (landscape) expected[turn] = 1;
  // The pitch (the advance of a space) may be any.
  std::string compared(data);
  // Data of another length are left as they are and fail the comparison below.
  if (compared.size() == expected.size()) {
    compared[16] = expected[16];
    compared[17] = expected[17];
  }
  if (compared != expected) Error("unexpected soft-font header");
  if (landscape != landscape_) Error("a soft font of another orientation than the page");
  // A new header replaces the font under this ID and drops its characters. It is stored even after
  // an error, so that the characters that follow find a font.
  fonts_[font_id_] = SoftFont{{}, landscape};
}

void PclDecoder::CharacterData(std::string_view data) {
  // A blank: one white dot that advances as its delta X says.
  if (data.size() == 17 && data[11] == 1 && data[13] == 1 && data[16] == 0) {
    if (fonts_.count(font_id_) == 0) Error("a blank for a soft font that has no header");
    // Delta X is two bytes, high byte first, in quarter dots: 0x00 0x64 is 100, an advance of 25
    // dots. The casts keep bytes from 0x80 up from turning negative.
    const int advance = static_cast<uint8_t>(data[14]) << 8 | static_cast<uint8_t>(data[15]);
    // PrintByte looks here before it looks among the glyphs of the font.
    blanks_[{font_id_, char_code_}] = advance / 4.0;
    return;
  }
  // The descriptor of a 48 x 48 character, of class 1 (the bitmap) or 2
  // (compressed rows). A portrait character of box drawing may be a dot
  // wider on either side (its left offset a dot less), its edge columns
  // carried out to meet its neighbours; its own 48 columns are kept.
  const bool landscape =
      data.size() > pcl::kDescriptorOrientationIndex &&
      data[pcl::kDescriptorOrientationIndex] == static_cast<char>(pcl::Orientation::kLandscape);
  std::array<uint8_t, 16> descriptor =
      landscape ? pcl::kLandscapeCharDescriptor : pcl::kCharDescriptor;
  int grow_left = 0, width = 48;
  if (!landscape && data.size() >= descriptor.size()) {
    // With a left offset one less than the template's and a width of 50, `grow_left` is 1 and 50 -
    // 48 - 1 = 1 column is left for the right side. The accepted values are copied into the
    // template so that the comparison below passes.
    grow_left = descriptor[7] - static_cast<uint8_t>(data[7]);
    width = static_cast<uint8_t>(data[10]) << 8 | static_cast<uint8_t>(data[11]);
    if (grow_left >= 0 && grow_left <= 1 && width - 48 - grow_left >= 0 &&
        width - 48 - grow_left <= 1) {
      descriptor[7] = static_cast<uint8_t>(data[7]);
      descriptor[11] = static_cast<uint8_t>(width);
    } else {
      // The template stays unchanged, so the comparison below rejects the character.
      grow_left = 0;
      width = 48;
    }
  }
  // 48 dots take 6 bytes a row; 49 or 50 take 7.
  const size_t row_bytes = static_cast<size_t>(width + 7) / 8;
  // Byte 3 is the class, which may take two values, so the comparison below goes around it. The
  // length is tested first, which keeps memcmp from reading past short data. An uncompressed
  // character 48 dots wide has to be 16 + 6 * 48 = 304 bytes long.
  const uint8_t char_class = data.size() > 3 ? static_cast<uint8_t>(data[3]) : 0;
  if (data.size() < descriptor.size() || std::memcmp(data.data(), descriptor.data(), 3) != 0 ||
      std::memcmp(data.data() + 4, descriptor.data() + 4, descriptor.size() - 4) != 0 ||
      (char_class == pcl::kUncompressedClass &&
       data.size() != descriptor.size() + row_bytes * 48) ||
      (char_class != pcl::kUncompressedClass && char_class != pcl::kCompressedClass)) {
    Error("unexpected character descriptor");
    return;
  }
  const auto dots = std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size())
                        .subspan(descriptor.size());
  std::vector<uint8_t> bitmap(dots.begin(), dots.end());
  if (char_class == pcl::kCompressedClass) {
    auto rows = pcl::ExpandRows(dots, width, 48);
    if (!rows) {
      Error("compressed character data that are not 48 rows of " + std::to_string(width) + " dots");
      return;
    }
    bitmap = std::move(*rows);
    ++compressed_downloads_;
  }
  // Has to start as zeros, because the loop only sets bits.
  Glyph48 glyph{};
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      // Skips the extra left column: with `grow_left` 1, column 0 is read from bit 0x40 of the
      // first byte. An extra right column is not reached, since x stops at 47.
      const int from = x + grow_left;
      if (bitmap[y * row_bytes + from / 8] & (0x80u >> (from % 8))) {
        glyph[static_cast<size_t>(y * 6 + x / 8)] |= static_cast<uint8_t>(0x80u >> (x % 8));
      }
    }
  }
  auto font = fonts_.find(font_id_);
  if (font == fonts_.end()) {
    Error("character for soft font " + std::to_string(font_id_) + " that has no header");
    return;
  }
  if (landscape != font->second.landscape) {
    Error("a character of another orientation than its font");
  }
  if (landscape) {
    // Upright again: three more quarter turns.
    Glyph48 turned;
    for (int quarter = 0; quarter < 3; ++quarter) {
      // The turn writes to a second buffer, which is copied back before the next turn.
      pcl::TurnCounterClockwise(glyph.data(), 48, turned.data());
      glyph = turned;
    }
  }
  if (char_code_ < 33 || (char_code_ > 126 && char_code_ < 161) || char_code_ > 254) {
    Error("character code outside 33..126 and 161..254");
  }
  // A code sent again replaces the earlier bitmap, and each download is counted.
  font->second.glyphs[char_code_] = glyph;
  ++downloads_;
}

// Positions are kept in dots, 300 to the inch, so values in other units are converted here.
bool PclDecoder::ExecuteMotion(const PclCommand& cmd) {
  const char p = cmd.parameterized;
  const char g = cmd.group;
  const char l = cmd.letter;
  const int v = ValueInt(cmd.value);
  if (p == '*' && g == 'p' && l == 'Y') {
    page_.vertical_positions.push_back(v);
    y_ = v;
  } else if (p == '&' && g == 'l' && l == 'C') {
    // The value is in 1/48 inch: 8 gives 50 dots.
    vmi_ = ValueReal(cmd.value) * 300 / 48;
  } else if (p == '&' && g == 'k' && l == 'H') {
    // The value is in 1/120 inch: 12 gives 30 dots.
    hmi_ = ValueReal(cmd.value) * 300 / 120;
  } else if (p == '&' && g == 'a' && l == 'L') {
    // The value counts columns of the current motion index: column 5 at 30 dots is 150. The margin
    // is stored in dots, so a later change of the index does not move it. A cursor already to the
    // right of it stays.
    left_margin_ = v * hmi_;
    if (x_ < left_margin_) x_ = left_margin_;
  } else if (p == '&' && g == 'a' && l == 'H') {
    // Decipoints; a sign moves from where the cursor is.
    const double dots = ValueReal(cmd.value) * 300 / 720;
    // "+72" moves 30 dots to the right, while "72" goes to dot 30.
    const bool relative = !cmd.value.empty() && (cmd.value[0] == '+' || cmd.value[0] == '-');
    x_ = relative ? x_ + dots : dots;
  } else if (p == '&' && g == 'k' && l == 'G') {
    lf_returns_ = v == 2 || v == 3;
  } else if (p == '&' && g == 's' && l == 'C') {
    wrap_ = v == 0;
  } else if (p == '&' && g == 'l' && l == 'O') {
    landscape_ = v == 1;
  } else if (p == '&' && g == 'l' && l == 'A') {
    // The paper (PAPERSIZE): kept in commands(); the pages are drawn as
    // before.
  } else if (p == '&' && g == 'l' && l == 'X') {
    // Copies: kept in commands().
  } else {
    return false;
  }
  return true;
}

void PclDecoder::PrintByte(uint8_t b) {
  // Shifted out, the text prints in the secondary font (only soft fonts
  // are selected as one).
  const Primary active = !shifted_out_         ? primary_
                         : secondary_ascii_    ? Primary::kAscii
                         : secondary_soft_ > 0 ? Primary::kSoft
                                               : Primary::kNone;
  const int active_soft = shifted_out_ ? secondary_soft_ : primary_soft_;
  // The end iterator stands for "not a blank", also when the active font is not a soft font.
  const auto blank = active == Primary::kSoft ? blanks_.find({active_soft, b}) : blanks_.end();
  const bool soft = active == Primary::kSoft && blank == blanks_.end();
  double advance = soft ? SoftAdvance() : hmi_;
  if (blank != blanks_.end()) advance = blank->second;
  if (active == Primary::kAscii && shifted_out_) {
    if (secondary_pitch_ <= 0) Error("ASCII text in the secondary font, which has no pitch");
    // A pitch of 12 gives 25 dots; without a pitch the text moves on by 30 dots, so characters do
    // not pile up in one place.
    advance = secondary_pitch_ > 0 ? 300 / secondary_pitch_ : 30;
  }
  // Tests where the character would end. One that starts at the left margin is printed there even
  // if it is too wide, since a new line would give it no more room.
  if (wrap_ && x_ + advance > kLogicalWidth && x_ > left_margin_) {
    x_ = left_margin_;
    LineFeed();
  }
  PrintedMark mark;
  // Far off the page is off the page; kept within reach of int arithmetic.
  mark.x = static_cast<int>(std::lround(std::clamp(x_, -1e6, 1e6)));
  mark.y = static_cast<int>(std::lround(std::clamp(y_, -1e6, 1e6)));
  mark.chinese = soft;
  mark.byte = b;
  // For a soft-font character this is the index of the entry added to `page_.chinese` further
  // down; it has to be taken before that entry is added.
  mark.chinese_index = page_.chinese.size();
  page_.marks.push_back(mark);
  // Only the mark is rounded. The cursor keeps its fraction, so advances such as 300 / 16 = 18.75
  // dots do not drift along the line.
  x_ += advance;
  if (blank != blanks_.end()) {
    // A blank adds one byte to the text, where a soft-font character adds two.
    line_ += static_cast<char>(b);
    return;
  }
  switch (active) {
    case Primary::kNone:
      Error("text printed before any font was selected");
      line_ += static_cast<char>(b);
      break;
    case Primary::kAscii:
      if (b < 0x20 || b > 0x7F) Error("control byte in ASCII text");
      line_ += static_cast<char>(b);
      break;
    case Primary::kSoft: {
      PrintedChinese printed;
      printed.font_id = active_soft;
      printed.char_code = b;
      auto font = fonts_.find(active_soft);
      const bool present = font != fonts_.end() && font->second.glyphs.count(b) != 0;
      if (!present) {
        Error("character " + std::to_string(b) + " of soft font " + std::to_string(active_soft) +
              " printed but never downloaded");
      } else {
        printed.glyph = font->second.glyphs.at(b);
        if (identify_) printed.shown = identify_(printed.glyph);
      }
      if (printed.shown) {
        line_ += static_cast<char>(*printed.shown >> 8);
        line_ += static_cast<char>(*printed.shown & 0xFF);
      } else {
        // Stands for a character that is missing or not identified, and still takes two bytes, as
        // an identified one does.
        line_ += "\xFF\xFF";
      }
      // Added even when the glyph is missing, because the mark's `chinese_index` already refers to
      // this entry.
      page_.chinese.push_back(printed);
      break;
    }
  }
}

void PclDecoder::EndPage() {
  if (lf_returns_) x_ = left_margin_;
  // Text without a final line feed is still a line of this page, and so is an empty line that had
  // a carriage return.
  if (!line_.empty() || line_has_cr_) page_.lines.push_back(line_);
  line_.clear();
  line_has_cr_ = false;
  pages_.push_back(std::move(page_));
  // Starts the next page from a fresh value, since the old one was moved from. Whatever is printed
  // after the last form feed stays in `page_` and does not reach `pages_`.
  page_ = DecodedPage{};
  ResetCursor();
}

}  // namespace tv::pcl2png
