/*
 * Checks the two functions separately: a table of sequences with their scan codes, then prefixes
 * that must be told apart from whole sequences.
 */
#include "common/platform/terminal_keys.h"

#include <gtest/gtest.h>

namespace tv::platform {
namespace {

TEST(TerminalKeysTest, EscapeSequencesGiveThePcScanCodes) {
  // The -1 entries cover an unassigned number, unknown letters, a missing introducer and a number
  // too long to accept.
  const struct {
    const char* sequence;
    int scan;
  } cases[] = {
      {"[5~", 73}, {"[6~", 81}, {"[A", 72},    {"[B", 80},         {"[C", 77},   {"[D", 75},
      {"[H", 71},  {"[F", 79},  {"[1~", 71},   {"[4~", 79},        {"[2~", 82},  {"[3~", 83},
      {"OP", 59},  {"OS", 62},  {"[11~", 59},  {"[15~", 63},       {"[21~", 68}, {"[24~", 134},
      {"[[A", 59}, {"[[E", 63}, {"[1;5A", 72}, {"[5;2~", 73},      {"OA", 72},   {"[9~", -1},
      {"[X", -1},  {"[[Z", -1}, {"x", -1},     {"[99999999~", -1},
  };
  // The sequence is added to the failure message, since the line number alone would not tell which
  // entry failed.
  for (const auto& c : cases) {
    EXPECT_EQ(ScanCodeOfEscapeSequence(c.sequence), c.scan) << c.sequence;
  }
}

TEST(TerminalKeysTest, KnowsWhereASequenceEnds) {
  EXPECT_FALSE(EscapeSequenceComplete("["));
  // A digit is a parameter, so the sequence stays open until '~' arrives.
  EXPECT_FALSE(EscapeSequenceComplete("[5"));
  EXPECT_TRUE(EscapeSequenceComplete("[5~"));
  EXPECT_FALSE(EscapeSequenceComplete("[["));
  EXPECT_TRUE(EscapeSequenceComplete("[[A"));
  EXPECT_FALSE(EscapeSequenceComplete("O"));
  EXPECT_TRUE(EscapeSequenceComplete("OP"));
  EXPECT_FALSE(EscapeSequenceComplete("[1;5"));
  EXPECT_TRUE(EscapeSequenceComplete("[1;5A"));
}

}  // namespace
}  // namespace tv::platform
