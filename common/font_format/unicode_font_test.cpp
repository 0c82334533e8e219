/*
 * Builds font files in memory with the prologue writers, reads them back through UnicodeFontIndex,
 * and checks what is found and why damaged files are refused. FontBytes makes version 1 files and
 * CompressedFontBytes version 2 files. Lookup, damage and compression are tested through both
 * entries of kParsers, so a copied table and one used in place must give the same answers. Each
 * damage case starts from a fresh good file, changes it in place and looks for part of the error
 * message, so the offsets it writes to must follow the header's layout.
 */
#include "common/font_format/unicode_font.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "common/font_format/gb_font_layout.h"
#include "tests/support/test_files.h"

namespace tv::font_format {
namespace {

using ::testing::HasSubstr;

// A font file of `code_points` whose record k is filled with the byte k + 1.
std::vector<uint8_t> FontBytes(int size, std::vector<char32_t> code_points) {
  Expected<std::vector<uint8_t>> prologue = UnicodeFontPrologue(size, code_points);
  EXPECT_TRUE(prologue) << prologue.error();
  std::vector<uint8_t> bytes = *prologue;
  for (size_t k = 0; k < code_points.size(); ++k) {
    // The fill tells the records apart: a position that is off by one record, or by one byte at
    // either end, reads another value.
    bytes.insert(bytes.end(), RecordBytes(size), static_cast<uint8_t>(k + 1));
  }
  return bytes;
}

// Overwrites four bytes in place, the lowest first; the vector does not grow, so at + 3 must lie
// within it.
void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The vector's size is passed as the file's size, so shortening the vector stands for cutting the
// file short.
Expected<UnicodeFontIndex> ParseAll(const std::vector<uint8_t>& bytes) {
  return UnicodeFontIndex::Parse(bytes, static_cast<int64_t>(bytes.size()));
}
// The table used where it lies in the bytes, as in a mapped file.
Expected<UnicodeFontIndex> ParseInPlace(const std::vector<uint8_t>& bytes) {
  return UnicodeFontIndex::ParseMapped(bytes);
}
using Parser = Expected<UnicodeFontIndex> (*)(const std::vector<uint8_t>&);
constexpr Parser kParsers[] = {ParseAll, ParseInPlace};

TEST(UnicodeFontIndex, FindsTheRecordOfEveryCodePointItHolds) {
  for (const auto& [size, parse] : {std::pair{24, kParsers[0]}, std::pair{48, kParsers[0]},
                                    std::pair{24, kParsers[1]}, std::pair{48, kParsers[1]}}) {
    const std::vector<char32_t> points = {0x41, 0x3002, 0x4E2D, 0x56FD, 0xAC00, 0x20000};
    const std::vector<uint8_t> bytes = FontBytes(size, points);
    Expected<UnicodeFontIndex> parsed = parse(bytes);
    ASSERT_TRUE(parsed) << parsed.error();
    // A copy stands on its own once the one it was made from is gone.
    std::optional<UnicodeFontIndex> original(std::move(*parsed));
    // The original sits in an optional so that it can be destroyed before the copy is read. A copy
    // whose spans still pointed into the original's own table would then read freed memory.
    const std::optional<UnicodeFontIndex> index(*original);
    original.reset();
    EXPECT_EQ(index->glyph_size(), size);
    EXPECT_EQ(index->glyph_count(), points.size());
    EXPECT_EQ(std::vector<char32_t>(index->code_points().begin(), index->code_points().end()),
              points);
    for (uint32_t k = 0; k < points.size(); ++k) {
      ASSERT_EQ(index->RecordIndex(points[k]), k);
      const int64_t at = index->RecordPosition(k);
      // With six code points of size 24 the records begin at 16 + 24 = 40, so record 2 lies at 40
      // + 2 x 72 = 184.
      EXPECT_EQ(at, 16 + 4 * int64_t(points.size()) + int64_t{k} * RecordBytes(size));
      ASSERT_LE(at + index->record_bytes(), int64_t(bytes.size()));
      EXPECT_EQ(bytes[at], k + 1);
      EXPECT_EQ(bytes[at + index->record_bytes() - 1], k + 1);
    }
    // These lie below the first entry, between neighbours, just under the last entry (0x1FFFF) and
    // above it, so a search that returns the nearest entry fails.
    for (char32_t absent : {0x0u, 0x40u, 0x42u, 0x4E2Eu, 0x1FFFFu, 0x10FFFFu}) {
      EXPECT_EQ(index->RecordIndex(absent), std::nullopt) << CodePointName(absent);
    }
  }
}

TEST(UnicodeFontIndex, BytesAfterTheLastRecordAreIgnored) {
  std::vector<uint8_t> bytes = FontBytes(24, {0x4E00});
  bytes.resize(bytes.size() + 100, 0xEE);
  EXPECT_TRUE(ParseAll(bytes));
}

TEST(UnicodeFontIndex, DamagedFilesAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* message;
  };
  // The undamaged file has its version at byte 8, its size at 9, its count at 12 and its table at
  // 16, so offsets 20 and 24 are entries 1 and 2. The surrogate and the value past U+10FFFF are
  // both larger than the entry before them; they keep the order up to there, and the character
  // check has to name them. The largest count asks for 16 + 76 x 4294967295 bytes, which needs
  // 64-bit arithmetic to be refused.
  const Case cases[] = {
      {"a GB2312 file", [](auto& b) { b.assign(RecordsBytes(24, false), 0); }, "no magic string"},
      {"an empty file", [](auto& b) { b.clear(); }, "no magic string"},
      {"cut in the header", [](auto& b) { b.resize(12); }, "header is cut short"},
      {"version 3", [](auto& b) { b[8] = 3; }, "unknown format version 3"},
      {"size 96 uncompressed", [](auto& b) { b[9] = 96; }, "glyph size 96 is not 24 or 48"},
      {"size 16", [](auto& b) { b[9] = 16; }, "glyph size 16 is not 24 or 48"},
      {"size 0", [](auto& b) { b[9] = 0; }, "glyph size 0 is not 24 or 48"},
      {"reserved", [](auto& b) { b[11] = 1; }, "reserved header bytes"},
      {"no glyphs", [](auto& b) { PutLe32(b, 12, 0); }, "holds no glyphs"},
      {"one record short", [](auto& b) { b.pop_back(); }, "need 396 bytes, but the file has 395"},
      {"count too large", [](auto& b) { PutLe32(b, 12, 0xFFFFFFFF); }, "but the file has 396"},
      {"unsorted", [](auto& b) { PutLe32(b, 20, 0x4E00); },
       "not in increasing order (U+4E00 after U+4E2D"},
      {"twice", [](auto& b) { PutLe32(b, 20, 0x4E2D); },
       "not in increasing order (U+4E2D after U+4E2D"},
      {"a surrogate", [](auto& b) { PutLe32(b, 20, 0xD800); },
       "(0xD800) is not a Unicode character"},
      // The entry's number and its value, never the number as a code point.
      {"past U+10FFFF", [](auto& b) { PutLe32(b, 24, 0x110000); },
       "entry 2 of the code point table (0x110000) is not a Unicode character"},
  };
  for (const Parser parse : kParsers) {
    for (const Case& c : cases) {
      std::vector<uint8_t> bytes = FontBytes(24, {0x4E2D, 0x4E2E, 0x56FD, 0x9F99, 0xFF01});
      // The messages that name 395 and 396 bytes rest on this size: 16 + 20 + 360 = 396.
      ASSERT_EQ(bytes.size(), 16u + 5 * 4 + 5 * 72);
      c.damage(bytes);
      Expected<UnicodeFontIndex> index = parse(bytes);
      ASSERT_FALSE(index) << c.what;
      EXPECT_THAT(index.error(), HasSubstr(c.message)) << c.what;
    }
  }
}

TEST(UnicodeFontIndex, ReadsAndChecksAnOpenFile) {
  const std::vector<uint8_t> bytes = FontBytes(48, {0x3042, 0x4E2D, 0xD55C});
  const tv::test::ScratchFile file(std::string(bytes.begin(), bytes.end()), "CCLIB.U48");
  // Opened for writing too, because ftruncate below needs a writable descriptor.
  const int fd = ::open(file.path().c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  Expected<UnicodeFontIndex> index = UnicodeFontIndex::Read(fd);
  ASSERT_TRUE(index) << index.error();
  EXPECT_EQ(index->RecordIndex(0xD55C), 2u);
  EXPECT_EQ(index->glyph_size(), 48);

  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes.size() - 1)), 0);
  // Read is called again on the same descriptor with no seek in between, so it must not depend on
  // where an earlier read left the file offset, and it must take the size afresh.
  index = UnicodeFontIndex::Read(fd);
  ASSERT_FALSE(index);
  EXPECT_THAT(index.error(), HasSubstr("but the file has"));

  // Five bytes are fewer than the magic string's eight, so the file is refused for its magic and
  // not for a short header.
  ASSERT_EQ(::ftruncate(fd, 5), 0);
  index = UnicodeFontIndex::Read(fd);
  ASSERT_FALSE(index);
  EXPECT_THAT(index.error(), HasSubstr("no magic string"));
  ::close(fd);
}

// A compressed file of 96-dot glyphs: record k is a bar of k + 1 rows
// (compressed), or every dot black but the last (stored as it is).
std::vector<uint8_t> CompressedFontBytes(const std::vector<char32_t>& code_points,
                                         std::vector<std::vector<uint8_t>>* records) {
  // The sizes and the packed bytes are gathered first, in the same order, because the prologue
  // that precedes the records needs the size of each one.
  std::vector<int> stored;
  std::vector<uint8_t> data;
  for (size_t k = 0; k < code_points.size(); ++k) {
    std::vector<uint8_t> record(RecordBytes(96), 0);
    if (k == 1) {
      // Noise compresses to more than the record: kept as it is.
      uint32_t state = 1;
      for (uint8_t& b : record) {
        // Unsigned arithmetic wraps by definition, and the fixed seed gives the same noise in
        // every run.
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
      }
    } else {
      // A row of 96 dots is 12 bytes, so record 2 gets 36 black bytes, which are 3 rows.
      std::fill(record.begin(), record.begin() + 12 * static_cast<long>(k + 1), 0xFF);
    }
    std::vector<uint8_t> packed(record.size());
    const size_t n = PackRecord(record, 96, packed.data());
    stored.push_back(static_cast<int>(n));
    data.insert(data.end(), packed.begin(), packed.begin() + static_cast<long>(n));
    records->push_back(record);
  }
  Expected<std::vector<uint8_t>> bytes = CompressedUnicodeFontPrologue(96, code_points, stored);
  EXPECT_TRUE(bytes) << bytes.error();
  bytes->insert(bytes->end(), data.begin(), data.end());
  return *bytes;
}

TEST(CompressedUnicodeFont, EveryRecordReadsBackAsItWasStored) {
  const std::vector<char32_t> points = {0x3000, 0x4E00, 0x4E2D, 0x9F99};
  std::vector<std::vector<uint8_t>> records;
  const std::vector<uint8_t> bytes = CompressedFontBytes(points, &records);
  // The noise takes its full 1152 bytes, but a bar takes only 5: record 0 is 0, 0, 96 for its
  // black row and 94, 96 for the 95 white ones. The limit of two full records therefore fails if a
  // bar is stored uncompressed.
  EXPECT_LT(bytes.size(), 16 + 8 * points.size() + 2 * RecordBytes(96));
  for (const Parser parse : kParsers) {
    Expected<UnicodeFontIndex> index = parse(bytes);
    ASSERT_TRUE(index) << index.error();
    EXPECT_TRUE(index->compressed());
    EXPECT_EQ(index->glyph_size(), 96);
    // The full length is what marks a record as stored uncompressed.
    EXPECT_EQ(index->StoredBytes(1), RecordBytes(96));
    for (uint32_t k = 0; k < points.size(); ++k) {
      std::vector<uint8_t> record(RecordBytes(96));
      ASSERT_TRUE(UnpackRecord(
          {bytes.data() + index->RecordPosition(k), static_cast<size_t>(index->StoredBytes(k))}, 96,
          record.data()));
      EXPECT_EQ(record, records[k]) << k;
    }
  }
  // Damaged rows are told, and leave the record blank.
  std::vector<uint8_t> record(RecordBytes(96), 0xFF);
  // One row without repeats whose only run covers 90 of its 96 dots: the data end inside the row.
  // The record starts out black, so the blank result below shows that it was cleared.
  const uint8_t bad[] = {0, 90};
  EXPECT_FALSE(UnpackRecord(bad, 96, record.data()));
  EXPECT_EQ(record, std::vector<uint8_t>(RecordBytes(96), 0));
}

// The undamaged ends are 5, 1157, 1162 and 1167. Writing 0 as end 1 or 3 as end 2 puts it before
// the previous end, and 1153 as end 0 makes record 0 one byte longer than a 96-dot record while
// the ends still increase.
TEST(CompressedUnicodeFont, DamagedRecordEndsAreRefused) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* message;
  };
  // The ends lie at 16 + 4 x 4 = 32.
  const Case cases[] = {
      {"an empty record", [](auto& b) { PutLe32(b, 36, 0); }, "record 1 (U+4E00) is stored in no"},
      {"ends not increasing", [](auto& b) { PutLe32(b, 40, 3); },
       "record 2 (U+4E2D) is stored in no"},
      {"a record too long", [](auto& b) { PutLe32(b, 32, 1153); },
       "record 0 (U+3000) is stored in 1153 bytes (1..1152)"},
      {"records cut short", [](auto& b) { b.pop_back(); }, "but the file has"},
      {"ends cut short", [](auto& b) { b.resize(40); }, "record ends need 48 bytes"},
  };
  for (const Parser parse : kParsers) {
    for (const Case& c : cases) {
      std::vector<std::vector<uint8_t>> records;
      std::vector<uint8_t> bytes = CompressedFontBytes({0x3000, 0x4E00, 0x4E2D, 0x9F99}, &records);
      c.damage(bytes);
      Expected<UnicodeFontIndex> index = parse(bytes);
      ASSERT_FALSE(index) << c.what;
      EXPECT_THAT(index.error(), HasSubstr(c.message)) << c.what;
    }
  }
}

TEST(UnicodeFontPrologue, RefusesWhatNoReaderWouldTake) {
  // The same code point is refused at size 16 and accepted at size 24 below, so only the size can
  // be the cause.
  const std::vector<char32_t> ok = {0x4E00};
  EXPECT_THAT(UnicodeFontPrologue(16, ok).error(), HasSubstr("not 24 or 48"));
  EXPECT_THAT(UnicodeFontPrologue(24, {}).error(), HasSubstr("at least one glyph"));
  const std::vector<char32_t> unsorted = {0x4E01, 0x4E00};
  EXPECT_THAT(UnicodeFontPrologue(24, unsorted).error(), HasSubstr("increasing order"));
  EXPECT_TRUE(HasUnicodeFontMagic(*UnicodeFontPrologue(24, ok)));
}

}  // namespace
}  // namespace tv::font_format
