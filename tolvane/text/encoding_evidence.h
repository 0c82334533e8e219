// Telling the encoding of a text with ENCODING=AUTO by evidence: the text
// is read both ways at once, as UTF-8 and as GB2312, and each reading is
// weighed by what it gives. Validity alone does not decide: 930 GB2312
// characters are, alone, valid two-byte UTF-8 sequences, and a UTF-8 file
// may hold a stray byte of another encoding.
//
// What counts for a reading:
//
// - UTF-8: characters of three or four bytes in the scripts and symbols
//   that text of this kind holds (CJK, kana, hangul, CJK and general
//   punctuation, full-width forms, box drawing); two-byte letters within a
//   word (an accented Latin letter next to a letter, a Greek or Cyrillic
//   letter next to one of its own script); against it: invalid sequences
//   (a sequence cut by the end of the text included), C1 control
//   characters, private-use and other characters text does not hold, and
//   two-byte characters standing alone.
// - GB2312: the 3755 frequent hanzi and the common punctuation rows;
//   against it: the rare hanzi of level 2, and bytes and pairs that are no
//   assigned GB2312 character.
//
// The byte-order marks of UTF-8 and UTF-16 decide at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tv::tolvane {

enum class AutoEncoding : uint8_t { kGbHz, kUtf8, kUtf16Le, kUtf16Be };

struct AutoVerdict {
  AutoEncoding encoding = AutoEncoding::kGbHz;
  // The other reading was nearly as good (or both had invalid bytes): the
  // choice may be wrong, and a front end that can warn should.
  bool doubtful = false;
};

class EncodingEvidence {
 public:
  // Bytes of the text in order, in chunks of any size (a sequence may be
  // cut between two chunks).
  void Feed(const uint8_t* p, const uint8_t* end);
  // The text has ended here: a sequence cut short counts against its
  // reading.
  void Finish();

  AutoVerdict Verdict() const;

  // What the two readings found, for tests and the measuring tool.
  struct Utf8Reading {
    uint32_t cjk = 0;            // characters of three bytes that text holds
    uint32_t supplementary = 0;  // characters of four bytes that text holds
    uint32_t word_letters = 0;   // two-byte letters within a word
    uint32_t letter_signs = 0;   // two-byte signs beside a letter (a², »word«)
    uint32_t signs = 0;          // two-byte signs beside a digit, a mark or an ideograph (25°, ·)
    uint32_t lone = 0;           // other two-byte characters
    uint32_t odd = 0;            // C1 controls, private use, other characters text does not hold
    uint32_t invalid = 0;        // invalid sequences, a cut one at the end included
  };
  struct GbReading {
    uint32_t frequent = 0;  // level-1 hanzi and the punctuation rows 1 and 3
    uint32_t other = 0;     // other assigned codes of the symbol rows
    uint32_t rare = 0;      // level-2 hanzi (D8A1..F7FE)
    uint32_t in_words = 0;  // frequent ones between two ASCII letters (as "M\xC3\xB6hre")
    uint32_t invalid = 0;   // bytes 0x80..0xFF that make no assigned character
  };
  const Utf8Reading& utf8() const { return u_; }
  const GbReading& gb() const { return g_; }
  uint64_t bytes() const { return bytes_; }
  bool high_bytes() const { return high_; }
  bool byte_order_mark() const { return has_bom_; }

 private:
  // The kinds of character the UTF-8 reading tells apart, for the words.
  enum class Kind : uint8_t {
    kNone,  // the start or the end of the text
    kAsciiLetter,
    kDigit,
    kAsciiMark,
    kSpace,
    kLatin,
    kGreek,
    kCyrillic,
    kSign,
    kCjk,
    kOther
  };
  void Utf8Byte(uint8_t b);
  void Utf8Char(char32_t c, int length);
  // The next character, of kind `k`: closes the letter run and the sign
  // that wait for their right side.
  void Next(Kind k);
  void CloseRun(Kind right);
  void CloseSign(Kind right);
  void GbByte(uint8_t b);
  // Nothing of either reading waits for the next byte.
  bool Settled() const {
    return need_ == 0 && row_ == 0 && !gb_waits_ && run_kind_ == Kind::kNone && !sign_waits_;
  }

  uint64_t bytes_ = 0;
  bool high_ = false;
  bool finished_ = false;
  int bom_state_ = 0;  // bytes of a UTF-8 byte-order mark seen so far at the start
  uint8_t bom_first_ = 0;
  AutoEncoding bom_ = AutoEncoding::kGbHz;
  bool has_bom_ = false;

  // UTF-8 reading.
  Utf8Reading u_;
  char32_t code_ = 0;
  int need_ = 0;
  int length_ = 0;
  uint8_t lo_ = 0x80, hi_ = 0xBF;  // range of the next continuation byte
  Kind prev_ = Kind::kNone;
  Kind run_kind_ = Kind::kNone;  // a run of two-byte letters of one script
  Kind run_left_ = Kind::kNone;
  uint32_t run_length_ = 0;
  bool sign_waits_ = false;  // a two-byte sign, its right side not yet known
  Kind sign_left_ = Kind::kNone;

  // GB2312 reading.
  GbReading g_;
  uint8_t row_ = 0;
  bool gb_after_letter_ = false;  // the last byte was an ASCII letter
  bool gb_row_after_letter_ = false;
  bool gb_waits_ = false;  // a frequent character after a letter, the byte after it not yet known
};

// The whole verdict on a text held in memory.
AutoVerdict TellEncoding(const uint8_t* p, const uint8_t* end);

}  // namespace tv::tolvane
