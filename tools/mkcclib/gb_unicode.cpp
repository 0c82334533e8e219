/*
 * Converts between GB2312 positions, Big5 codes, UTF-8 text and Unicode values, leaving the
 * character tables to the C library's iconv. The functions that use it open a Converter, check
 * ok() and then pass it one character at a time; a conversion that fails or gives the wrong number
 * of bytes means that there is no such character. Zero stands for "no character" in the table and
 * in the functions that deal in plain Unicode values.
 */
#include "tools/mkcclib/gb_unicode.h"

#include <iconv.h>

#include <algorithm>
#include <charconv>
#include <utility>

namespace tv::mkcclib {
namespace {

// An open iconv converter, closed when it goes.
class Converter {
 public:
  // iconv_open reports failure as -1 cast to iconv_t, not as null, so ok() compares with that and
  // has to be true before Convert is called.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  // A copy would hold the same descriptor and close it a second time.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; false when any of it does not convert or `out`
  // is too small. `out_used` receives the bytes written.
  bool Convert(std::string_view in, char* out, size_t out_size, size_t* out_used) {
    // Puts the converter back in its initial state. The loops below reuse one converter after
    // failed conversions, and a failure must not affect the next character.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in_ptr = const_cast<char*>(in.data());
    size_t in_left = in.size();
    char* out_ptr = out;
    size_t out_left = out_size;
    // Only -1 is a failure; other results count characters converted in a way that cannot be
    // reversed.
    if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1)) {
      return false;
    }
    if (in_left != 0) return false;
    // Ends any shift state (none for these encodings, but harmless).
    if (iconv(cd_, nullptr, nullptr, &out_ptr, &out_left) == static_cast<size_t>(-1)) {
      return false;
    }
    *out_used = out_size - out_left;
    return true;
  }

 private:
  iconv_t cd_;
};

// The UTF-32BE value of `out`'s first four bytes.
char32_t Utf32Be(const unsigned char* out) {
  // The bytes are widened before shifting, as a shift by 24 could overflow a signed int. 00 00 55
  // 4A gives U+554A.
  return (char32_t{out[0]} << 24) | (char32_t{out[1]} << 16) | (char32_t{out[2]} << 8) | out[3];
}

}  // namespace

// Tries each possible byte pair and keeps those that convert, so the result is exactly what this
// system's converter knows.
Expected<std::vector<char32_t>> Big5Characters() {
  Converter to_unicode("UTF-32BE", "BIG5");
  if (!to_unicode.ok()) return Error{"the C library has no BIG5 converter (iconv)"};
  std::vector<char32_t> result;
  for (int lead = 0xA1; lead <= 0xF9; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      // Trail bytes come in two ranges, 40..7E and A1..FE; the gap between them is not used.
      if (trail > 0x7E && trail < 0xA1) continue;
      const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      unsigned char out[8];
      size_t used = 0;
      if (to_unicode.Convert(std::string_view(in, 2), reinterpret_cast<char*>(out), sizeof out,
                             &used) &&
          used == 4) {
        result.push_back(Utf32Be(out));
      }
    }
  }
  // unique removes only neighbouring duplicates, so the sort has to come first; it also leaves the
  // result in increasing order.
  std::sort(result.begin(), result.end());
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

std::optional<char32_t> Utf8Character(std::string_view utf8) {
  if (utf8.empty()) return std::nullopt;
  Converter to_unicode("UTF-32BE", "UTF-8");
  if (!to_unicode.ok()) return std::nullopt;
  // Room for two characters. Two of them fill it and fail the test for 4 bytes, and longer text
  // fails to convert for lack of space.
  unsigned char out[8];
  size_t used = 0;
  if (!to_unicode.Convert(utf8, reinterpret_cast<char*>(out), sizeof out, &used) || used != 4) {
    return std::nullopt;
  }
  return Utf32Be(out);
}

Expected<GbUnicodeTable> GbUnicodeTable::Build() {
  Converter to_unicode("UTF-32BE", "GB2312");
  if (!to_unicode.ok()) {
    return Error{"the C library has no GB2312 converter (iconv)"};
  }
  GbUnicodeTable result;
  for (int row = 1; row <= font_format::kRowsInFile; ++row) {
    for (int cell = 1; cell <= font_format::kCellsPerRow; ++cell) {
      const char in[2] = {static_cast<char>(0xA0 + row), static_cast<char>(0xA0 + cell)};
      unsigned char out[8];
      size_t used = 0;
      // Stays 0 when the position does not convert, which marks it as unassigned.
      char32_t c = 0;
      if (to_unicode.Convert(std::string_view(in, 2), reinterpret_cast<char*>(out), sizeof out,
                             &used) &&
          used == 4) {
        c = Utf32Be(out);
      }
      // Row 16, cell 1 goes to index 15 * 94 + 0 = 1410.
      result.table_[(row - 1) * font_format::kCellsPerRow + (cell - 1)] = c;
    }
  }
  return result;
}

int GbUnicodeTable::AssignedCount() const {
  int n = 0;
  for (char32_t c : table_) n += c != 0;
  return n;
}

char32_t AlternativeUnicode(char32_t c) {
  // The converter's choice first, then the one many fonts are made for.
  static constexpr std::pair<char32_t, char32_t> kAlternatives[] = {
      {0x30FB, 0x00B7},  // middle dot
      {0x2015, 0x2014},  // dash
      {0xFF5E, 0x301C},  // wave dash
      {0x02C9, 0x00AF},  // macron
      {0x2016, 0x2225},  // double vertical line
      {0xFFE0, 0x00A2},  // cent
      {0xFFE1, 0x00A3},  // pound
      {0xFFE5, 0x00A5},  // yuan
      {0xFFE3, 0x203E},  // overline
      {0xFF04, 0x0024},  // dollar
  };
  // Works in both directions: 2015 gives 2014 and 2014 gives 2015. No value occurs in two pairs,
  // so their order does not matter.
  for (const auto& [first, second] : kAlternatives) {
    if (first == c) return second;
    if (second == c) return first;
  }
  return 0;
}

std::optional<GbPosition> Utf8CharacterToGb(std::string_view utf8) {
  if (utf8.empty()) return std::nullopt;
  Converter to_gb("GB2312", "UTF-8");
  if (!to_gb.ok()) return std::nullopt;
  char out[8];
  size_t used = 0;
  if (!to_gb.Convert(utf8, out, sizeof out, &used) || used != 2) return std::nullopt;
  GbPosition p{static_cast<uint8_t>(out[0]), static_cast<uint8_t>(out[1])};
  // Two ASCII letters also convert to two bytes; the lower bounds turn them away.
  if (p.row_byte < 0xA1 || p.cell_byte < 0xA1 || p.cell_byte > 0xFE) return std::nullopt;
  return p;
}

// The number of bytes follows from the size of the value. U+554A is below 10000 and takes three:
// E5 95 8A.
std::string ToUtf8(char32_t c) {
  std::string s;
  if (c == 0) return s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

std::optional<GbPosition> ParseGbHex(std::string_view text) {
  if (text.size() != 4) return std::nullopt;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // from_chars stops quietly at the first character that is no hex digit, so "B0G1" is caught only
  // by looking at where it ended.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  GbPosition p{static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
  if (p.row_byte < 0xA1 || p.row_byte > 0xFE || p.cell_byte < 0xA1 || p.cell_byte > 0xFE) {
    return std::nullopt;
  }
  return p;
}

}  // namespace tv::mkcclib
