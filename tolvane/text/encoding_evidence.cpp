#include "tolvane/text/encoding_evidence.h"

#include <cstring>

#include "common/unicode/gb2312.h"

namespace tv::tolvane {
namespace {

constexpr bool IsAsciiLetter(char32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Characters of three or four bytes that Chinese, Japanese, Korean and
// ordinary European text holds.
constexpr bool IsTextCharacter(char32_t c) {
  return (c >= 0x2000 && c <= 0x206F) ||    // general punctuation
         (c >= 0x20A0 && c <= 0x20CF) ||    // currency signs
         (c >= 0x2100 && c <= 0x23FF) ||    // letter-like, number forms, arrows, mathematics
         (c >= 0x2460 && c <= 0x27BF) ||    // enclosed, box drawing, shapes, symbols, dingbats
         (c >= 0x2E80 && c <= 0x2FDF) ||    // CJK radicals
         (c >= 0x3000 && c <= 0x33FF) ||    // CJK punctuation, kana, bopomofo, hangul letters
         (c >= 0x3400 && c <= 0x4DBF) ||    // CJK extension A
         (c >= 0x4E00 && c <= 0x9FFF) ||    // CJK ideographs
         (c >= 0xAC00 && c <= 0xD7A3) ||    // hangul syllables
         (c >= 0xF900 && c <= 0xFAFF) ||    // CJK compatibility ideographs
         (c >= 0xFE30 && c <= 0xFE4F) ||    // CJK compatibility forms
         (c >= 0xFF00 && c <= 0xFFEF) ||    // full-width and half-width forms
         c == 0xFEFF ||                     // a byte-order mark inside the text
         (c >= 0x1F300 && c <= 0x1FAFF) ||  // pictographs and emoji
         (c >= 0x20000 && c <= 0x3134F);    // CJK extensions B and on
}

// GB2312's level-1 hanzi (the 3755 frequent ones, B0A1..D7F9) and its
// punctuation rows 1 and 3.
constexpr bool IsFrequentGb(uint8_t row, uint8_t cell) {
  if (row == 0xA1 || row == 0xA3) return true;
  if (row >= 0xB0 && row < 0xD7) return true;
  return row == 0xD7 && cell <= 0xF9;
}

}  // namespace

void EncodingEvidence::Feed(const uint8_t* p, const uint8_t* end) {
  for (; p < end; ++p) {
    if (*p < 0x80 && bytes_ >= 3 && Settled()) {
      // Runs of ASCII, eight bytes at a time: with nothing waiting for a
      // next byte, an ASCII byte leaves nothing behind but its own kind,
      // so a run is skipped up to its last byte, which is read.
      const uint8_t* q = p;
      uint64_t word;
      while (end - q >= 8 && (std::memcpy(&word, q, 8), (word & 0x8080808080808080u) == 0)) q += 8;
      if (q > p) {
        bytes_ += static_cast<uint64_t>(q - 1 - p);
        p = q - 1;
      }
    }
    const uint8_t b = *p;
    if (bytes_ < 3 && !has_bom_) {
      // EF BB BF: UTF-8; FF FE: UTF-16 little-endian; FE FF: big-endian.
      if (bytes_ == 0) {
        bom_first_ = b;
      } else if (bytes_ == 1) {
        if (bom_first_ == 0xFF && b == 0xFE) {
          has_bom_ = true, bom_ = AutoEncoding::kUtf16Le;
        } else if (bom_first_ == 0xFE && b == 0xFF) {
          has_bom_ = true, bom_ = AutoEncoding::kUtf16Be;
        } else if (bom_first_ == 0xEF && b == 0xBB) {
          bom_state_ = 2;
        }
      } else if (bom_state_ == 2 && b == 0xBF) {
        has_bom_ = true, bom_ = AutoEncoding::kUtf8;
      }
    }
    ++bytes_;
    if (b >= 0x80) high_ = true;
    Utf8Byte(b);
    GbByte(b);
  }
}

void EncodingEvidence::Finish() {
  if (finished_) return;
  finished_ = true;
  if (need_ > 0) {
    need_ = 0;
    ++u_.invalid;
    Next(Kind::kOther);
  }
  Next(Kind::kNone);
  if (row_ != 0) {
    row_ = 0;
    ++g_.invalid;
  }
  if (gb_waits_) {
    gb_waits_ = false;
    ++g_.frequent;
  }
}

void EncodingEvidence::Utf8Byte(uint8_t b) {
  if (need_ > 0) {
    if (b >= lo_ && b <= hi_) {
      code_ = code_ << 6 | (b & 0x3Fu);
      lo_ = 0x80, hi_ = 0xBF;
      if (--need_ == 0) Utf8Char(code_, length_);
      return;
    }
    need_ = 0;  // an invalid sequence, and b starts afresh
    lo_ = 0x80, hi_ = 0xBF;
    ++u_.invalid;
    Next(Kind::kOther);
  }
  if (b < 0x80) {
    Utf8Char(b, 1);
  } else if (b >= 0xC2 && b <= 0xDF) {
    code_ = b & 0x1Fu, need_ = 1, length_ = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    code_ = b & 0x0Fu, need_ = 2, length_ = 3;
    if (b == 0xE0) lo_ = 0xA0;  // no overlong form
    if (b == 0xED) hi_ = 0x9F;  // no surrogate
  } else if (b >= 0xF0 && b <= 0xF4) {
    code_ = b & 0x07u, need_ = 3, length_ = 4;
    if (b == 0xF0) lo_ = 0x90;
    if (b == 0xF4) hi_ = 0x8F;  // nothing above U+10FFFF
  } else {
    ++u_.invalid;
    Next(Kind::kOther);
  }
}

void EncodingEvidence::Utf8Char(char32_t c, int length) {
  if (length == 1) {
    if (IsAsciiLetter(c)) {
      Next(Kind::kAsciiLetter);
    } else if (c >= '0' && c <= '9') {
      Next(Kind::kDigit);
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0C) {
      Next(Kind::kSpace);
    } else {
      Next(Kind::kAsciiMark);
    }
    return;
  }
  if (length >= 3) {
    if (IsTextCharacter(c)) {
      // Characters beyond the Basic Multilingual Plane are rare in text.
      ++(length == 3 ? u_.cjk : u_.supplementary);
      Next(Kind::kCjk);
    } else {
      ++u_.odd;
      Next(Kind::kOther);
    }
    return;
  }
  if (c <= 0x9F) {  // a C1 control character
    ++u_.odd;
    Next(Kind::kOther);
  } else if (c <= 0xBF || c == 0xD7 || c == 0xF7) {
    Next(Kind::kSign);
  } else if (c <= 0x24F || (c >= 0x300 && c <= 0x36F)) {
    Next(Kind::kLatin);  // combining marks count as letters of the word they are in
  } else if (c >= 0x386 && c <= 0x3CE) {
    Next(Kind::kGreek);
  } else if (c >= 0x400 && c <= 0x45F) {
    Next(Kind::kCyrillic);
  } else {
    ++u_.lone;
    Next(Kind::kOther);
  }
}

void EncodingEvidence::Next(Kind k) {
  if (sign_waits_) CloseSign(k);
  if (run_kind_ != Kind::kNone && k != run_kind_) CloseRun(k);
  if (k == Kind::kLatin || k == Kind::kGreek || k == Kind::kCyrillic) {
    if (run_kind_ == k) {
      ++run_length_;
    } else {
      run_kind_ = k, run_left_ = prev_, run_length_ = 1;
    }
  } else if (k == Kind::kSign) {
    sign_waits_ = true, sign_left_ = prev_;
  }
  prev_ = k;
}

// A run of accented Latin letters is in a word when an ASCII letter
// touches it; a run of Greek or Cyrillic letters is a word of three
// letters or more (shorter ones read as often as two hanzi).
void EncodingEvidence::CloseRun(Kind right) {
  const bool word = run_kind_ == Kind::kLatin
                        ? run_left_ == Kind::kAsciiLetter || right == Kind::kAsciiLetter
                        : run_length_ >= 3;
  (word ? u_.word_letters : u_.lone) += run_length_;
  run_kind_ = Kind::kNone;
  run_length_ = 0;
}

void EncodingEvidence::CloseSign(Kind right) {
  sign_waits_ = false;
  auto near = [&](Kind a, Kind b) {
    return sign_left_ == a || right == a || sign_left_ == b || right == b;
  };
  if (near(Kind::kAsciiLetter, Kind::kLatin)) {
    ++u_.letter_signs;
  } else if (near(Kind::kDigit, Kind::kAsciiMark) || near(Kind::kCjk, Kind::kCjk)) {
    ++u_.signs;
  } else {
    ++u_.lone;
  }
}

void EncodingEvidence::GbByte(uint8_t b) {
  const bool letter = b < 0x80 && IsAsciiLetter(b);
  if (gb_waits_) {
    gb_waits_ = false;
    ++(letter ? g_.in_words : g_.frequent);
  }
  if (row_ != 0) {
    const uint8_t row = row_;
    row_ = 0;
    gb_after_letter_ = false;
    if (b >= 0xA1 && b <= 0xFE &&
        tv::unicode::Gb2312ToUnicode(static_cast<uint16_t>(row << 8 | b)) != 0) {
      if (IsFrequentGb(row, b)) {
        if (gb_row_after_letter_) {
          gb_waits_ = true;
        } else {
          ++g_.frequent;
        }
      } else if (row >= 0xD8) {
        ++g_.rare;
      } else {
        ++g_.other;
      }
    } else {
      ++g_.invalid;
    }
    return;
  }
  if (b < 0x80) {
    gb_after_letter_ = letter;
    return;
  }
  if (b >= 0xA1 && b <= 0xF7) {
    row_ = b;
    gb_row_after_letter_ = gb_after_letter_;
  } else {
    ++g_.invalid;
  }
  gb_after_letter_ = false;
}

AutoVerdict EncodingEvidence::Verdict() const {
  if (has_bom_) return {bom_, false};
  if (!high_) return {AutoEncoding::kGbHz, false};
  const Utf8Reading& u = u_;
  const GbReading& g = g_;
  const uint32_t u_support = u.cjk + u.supplementary + u.word_letters + u.letter_signs + u.signs;
  const uint32_t g_support = g.frequent + g.other + g.rare;
  if (u.invalid == 0 && g.invalid > 0) {
    // Only UTF-8 reads the text without loss.
    return {AutoEncoding::kUtf8, u_support == 0};
  }
  if (u.invalid > 0 && g.invalid == 0) return {AutoEncoding::kGbHz, u_support > u.invalid};
  if (u.invalid == 0) {
    // Both read every byte: what each makes of the text decides, GB2312
    // when it is a tie (a short text of two-byte sequences alone).
    // Each reading's characters weighed by how often text holds them: a
    // word's letters and ideographs (3 bytes) for UTF-8, GB2312's frequent
    // hanzi and punctuation (2 bytes) for GB; the rare hanzi of level 2
    // count against GB, characters standing alone against UTF-8.
    const int64_t score_u = 3 * (int64_t{u.word_letters} + u.cjk + u.letter_signs) +
                            u.supplementary + 2 * int64_t{u.signs} - 3 * int64_t{u.odd} -
                            2 * int64_t{u.lone};
    const int64_t score_g = 2 * int64_t{g.frequent} - g.rare - 2 * int64_t{g.in_words};
    // In doubt when the losing reading scored more than half the winner.
    if (score_u > score_g) return {AutoEncoding::kUtf8, score_g > 0 && score_u < 2 * score_g};
    return {AutoEncoding::kGbHz, score_u > 0 && score_g < 2 * score_u};
  }
  // Both lose bytes: UTF-8 that has a few stray bytes of another
  // encoding, or GB2312 with some bad bytes. The one that loses fewer,
  // when its reading has text to show for it.
  if (u.invalid < g.invalid && u_support >= u.invalid) {
    const bool clear = u_support >= 8 * uint64_t{u.invalid} && g.invalid >= 4 * uint64_t{u.invalid};
    return {AutoEncoding::kUtf8, !clear};
  }
  return {AutoEncoding::kGbHz, u_support > 0 || g_support == 0};
}

AutoVerdict TellEncoding(const uint8_t* p, const uint8_t* end) {
  EncodingEvidence evidence;
  evidence.Feed(p, end);
  evidence.Finish();
  return evidence.Verdict();
}

}  // namespace tv::tolvane
