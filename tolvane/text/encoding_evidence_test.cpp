/*
 * Tests which encoding the evidence settles on, mostly for short texts written as byte escapes,
 * whose two readings compete. Tables of cases go through TellEncoding in one call. The last two
 * tests drive EncodingEvidence themselves, to look at its counts and to cut the text; they call
 * Finish before reading, since a waiting letter or cut sequence is counted only then.
 */
#include "tolvane/text/encoding_evidence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv::tolvane {
namespace {

AutoVerdict Tell(const std::string& text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  return TellEncoding(p, p + text.size());
}

struct Case {
  const char* what;
  // A std::string can hold the zero bytes of UTF-16 text; such a case must give its length, or the
  // literal ends at the first zero.
  std::string text;
  AutoEncoding expected;
};

void ExpectTold(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(Tell(c.text).encoding, c.expected) << c.what;
}

constexpr AutoEncoding kGb = AutoEncoding::kGbHz;
constexpr AutoEncoding kUtf8 = AutoEncoding::kUtf8;

TEST(EncodingEvidenceTest, GbTextThatIsAlsoValidUtf8StaysGb) {
  // The last case is a tie: UTF-8 scores 1 for one supplementary character, GB2312 2 - 1 = 1 for a
  // frequent and a rare one, and a tie goes to GB.
  ExpectTold({
      {"one hanzi, a valid two-byte sequence", "\xC5\xA3", kGb},
      {"Linux and two hanzi", "Linux \xCF\xB5\xCD\xB3", kGb},
      {"a dash and a name", "-- \xC2\xB3\xD1\xB8", kGb},
      {"a hanzi that reads as a Cyrillic letter", "\xD0\xB4", kGb},
      {"two hanzi that read as two Cyrillic letters", "\xD0\xA1\xD0\xB4", kGb},
      {"a repeated hanzi that reads as two Latin letters", "\xC3\xA6\xC3\xA6", kGb},
      {"a route number", "3\xC2\xB7\xB3\xB5", kGb},
      {"a level-2 hanzi and a full stop, a valid four-byte sequence", "\xF0\xAF\xA1\xA3", kGb},
  });
}

TEST(EncodingEvidenceTest, AnInvalidOrCutSequenceAtTheEndIsNoUtf8) {
  // Each text costs the GB reading one invalid count too, so UTF-8 would have to lose fewer. The
  // first case is 1 against 1, which stays GB.
  ExpectTold({
      {"a lead byte cut by the end", "ab\xD6\xAB\xF5", kGb},
      {"C0 at the end", "\xC4\xE3\xC0", kGb},
      {"an overlong form cut by the end", "\xC4\xE3\xE0\x80", kGb},
      {"a surrogate cut by the end", "\xC4\xE3\xED\xA0", kGb},
  });
}

TEST(EncodingEvidenceTest, Utf8TextIsUtf8) {
  std::string chinese;
  // Each round costs the GB reading two invalid bytes, so the stray 0x92 below weighs 1 for UTF-8
  // against 81 for GB.
  for (int i = 0; i < 20; ++i) chinese += "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C";
  ExpectTold({
      {"Chinese", "\xE4\xB8\xAD\xE6\x96\x87", kUtf8},
      {"Chinese valid as GB2312 too", "\xE6\xB5\xA3\xE6\xBA\xAA", kUtf8},
      {"a middle dot between hanzi", "\xC2\xB7\xE5\xB1\xB1\xE4\xB8\xAD", kUtf8},
      {"German",
       "Ein Mathematikprofessor tr\xC3\xA4gt sein Fahrrad \xC3\xBC"
       "ber",
       kUtf8},
      {"Czech",
       "pr\xC3\xA1"
       "ce ne\xC5\xBE cokoli jin\xC3\xA9ho.",
       kUtf8},
      {"Russian", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", kUtf8},
      {"squares", "a\xC2\xB2 + b\xC2\xB2 = c\xC2\xB2", kUtf8},
      {"a stray Windows-1252 byte in Chinese", chinese + "It\x92s" + chinese, kUtf8},
  });
}

TEST(EncodingEvidenceTest, ByteOrderMarksAndAsciiDecideAtOnce) {
  // A mark outweighs whatever follows it. Without a mark or a byte above 0x7F the verdict is
  // GB/HZ, before any scoring.
  ExpectTold({
      {"UTF-8 mark, then GB2312", "\xEF\xBB\xBF\xC4\xE3", kUtf8},
      {"UTF-16 little-endian",
       std::string("\xFF\xFE"
                   "A\0",
                   4),
       AutoEncoding::kUtf16Le},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0A", 4), AutoEncoding::kUtf16Be},
      {"ASCII", "plain text\n", kGb},
      {"HZ", "~{<:Ky~}\n", kGb},
      {"empty", "", kGb},
  });
}

TEST(EncodingEvidenceTest, AChoiceWithTheOtherReadingCloseIsInDoubt) {
  // "cafe" with an accent reads nearly as well as GB2312 with a hanzi at
  // the end.
  EXPECT_TRUE(Tell("caf\xC3\xA9").doubtful);
  // One word letter scores 3, one frequent hanzi 2: UTF-8 wins, but 3 is less than twice 2, hence
  // the doubt.
  EXPECT_EQ(Tell("caf\xC3\xA9").encoding, kUtf8);
  EXPECT_FALSE(Tell("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97").doubtful);
  EXPECT_FALSE(Tell("\xD6\xD0\xCE\xC4\xD7\xD6").doubtful);
}

TEST(EncodingEvidenceTest, LongAsciiRunsKeepTheirLastLetter) {
  // The letter before the accented one ends a run of ASCII longer than
  // eight bytes, and so does the letter after it.
  const std::string text = std::string(37, ' ') + "abcdefghijklmnopM\xC3\xB6hreabcdefghijklmnop";
  EncodingEvidence e;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  e.Feed(p, p + text.size());
  e.Finish();
  // Both counts depend on the M before the accented letter; the in_words count also needs the h
  // after it.
  EXPECT_EQ(e.utf8().word_letters, 1u);
  EXPECT_EQ(e.gb().in_words, 1u);
  // Bytes skipped eight at a time are counted too.
  EXPECT_EQ(e.bytes(), text.size());
  EXPECT_EQ(e.Verdict().encoding, kUtf8);
}

TEST(EncodingEvidenceTest, ChunksTellAsTheWholeText) {
  const std::string text = "tr\xC3\xA4gt \xE4\xB8\xAD\xE6\x96\x87 \xC4\xE3";
  const AutoVerdict whole = Tell(text);
  // The cuts fall inside every sequence, and at both ends, where one chunk is empty.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    EncodingEvidence e;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    e.Feed(p, p + cut);
    e.Feed(p + cut, p + text.size());
    e.Finish();
    EXPECT_EQ(e.Verdict().encoding, whole.encoding) << cut;
    // C4 lacks its continuation byte, and E3 is cut by the end, which Finish counts.
    EXPECT_EQ(e.utf8().invalid, 2u) << cut;
  }
}

}  // namespace
}  // namespace tv::tolvane
