/*
 * Turns typed text into numbers and tidies strings, with no state kept between calls. Both parsers
 * skip leading spaces, take one optional sign and then demand that the rest of the text fits, so
 * trailing spaces or stray characters give nullopt rather than a partial value. The string helpers
 * treat only ASCII letters and the plain space specially.
 */
#include "common/text_util.h"

#include <cmath>
#include <cstdlib>

namespace tv {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> ParseInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i < text.size() && text[i] == '$') {
    ++i;
    // At most eight hex digits, so the value cannot overflow 32 bits; a lone "$" is refused.
    if (i == text.size() || text.size() - i > 8) return std::nullopt;
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
      int digit = HexValue(text[i]);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    // Negated as unsigned, where wrapping is defined: "-$1" becomes 0xFFFFFFFF, which the cast
    // turns into -1, the same as "$FFFFFFFF".
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
  }
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Checked at each digit so that a long text cannot overflow the int64_t. 2147483648 itself
    // passes, since "-2147483648" is valid; without the minus the range check below refuses it.
    if (value > int64_t{2147483648}) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<double> ParseDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // "5." and ".5" pass, a lone "." or sign does not.
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // strtod needs a terminated string, which a view does not promise. The scan above has already
  // kept out forms strtod would also take, such as "inf" or "0x10".
  std::string copy(text.substr(start));
  double value = std::strtod(copy.c_str(), nullptr);
  // An overflow such as "1e999" comes back as infinity.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

char UpperCaseChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCaseChar(c);
  return out;
}

std::string_view TrimSpaces(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return text.substr(begin, end - begin);
}

std::string CutTo(std::string_view text, size_t limit) {
  // substr shortens the count itself, so a limit beyond the end gives the whole text.
  return std::string(text.substr(0, limit));
}

}  // namespace tv
