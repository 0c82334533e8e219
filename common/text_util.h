// Small text helpers shared by every program of the suite: the number forms
// that users type in options and configuration files, and DOS-style
// upper-casing and trimming.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

// An integer as users type it: optional leading spaces, an optional sign,
// then decimal digits or "$" and hexadecimal digits, and nothing after.
// Returns nothing when the text does not parse (an empty text included) or
// when a decimal value does not fit 32 bits. Up to eight hexadecimal digits
// are taken as a 32-bit pattern ("$FFFFFFFF" is -1).
std::optional<int32_t> ParseInteger(std::string_view text);

// A decimal number with an optional fraction and exponent ("4.8", "6",
// "-1.5e2"), after optional leading spaces. Nothing after it.
std::optional<double> ParseDecimal(std::string_view text);

// Changes the letters a..z to A..Z; no other byte changes.
std::string UpperCase(std::string_view text);
char UpperCaseChar(char c);

// Removes leading and trailing spaces (0x20 only; a TAB is kept).
std::string_view TrimSpaces(std::string_view text);

// Cuts a byte string to at most `limit` bytes.
std::string CutTo(std::string_view text, size_t limit);

}  // namespace tv
