/*
 * Checks the shared text helpers. Integer forms run through a table that pairs each text with its
 * value, or with nothing where it has to be refused; the other helpers are checked call by call.
 */
#include "common/text_util.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

struct IntegerCase {
  const char* text;
  std::optional<int32_t> value;
};

TEST(ParseIntegerTest, Forms) {
  const IntegerCase cases[] = {
      {"20", 20},
      {"  20", 20},
      {"+7", 7},
      {"-3", -3},
      {"$10", 16},
      {"$ff", 255},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"two", std::nullopt},
      {"24X", std::nullopt},
      {"20 ", std::nullopt},
      {"$", std::nullopt},
      {"-", std::nullopt},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"$123456789", std::nullopt},
      {"1\t", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(ParseDecimalTest, Forms) {
  // The comparison is exact, so the parser has to give the very double that the compiler makes of
  // 4.8.
  EXPECT_EQ(ParseDecimal("4.8"), 4.8);
  EXPECT_EQ(ParseDecimal(" 6"), 6.0);
  EXPECT_EQ(ParseDecimal("-1.5e2"), -150.0);
  EXPECT_EQ(ParseDecimal(".5"), 0.5);
  EXPECT_EQ(ParseDecimal("abc"), std::nullopt);
  EXPECT_EQ(ParseDecimal(""), std::nullopt);
  EXPECT_EQ(ParseDecimal("1e"), std::nullopt);
  EXPECT_EQ(ParseDecimal("1e999"), std::nullopt);
  EXPECT_EQ(ParseDecimal("4.8x"), std::nullopt);
}

TEST(TextTest, UpperCaseTouchesOnlyAsciiLetters) {
  // '{' directly follows 'z' in ASCII, so it would catch a range one letter too long; E4 stands
  // for the bytes above ASCII.
  EXPECT_EQ(UpperCase("abz\xe4~{"), "ABZ\xe4~{");
  EXPECT_EQ(TrimSpaces("  a\tb  "), "a\tb");
  EXPECT_EQ(CutTo("abcdef", 4), "abcd");
}

}  // namespace
}  // namespace tv
