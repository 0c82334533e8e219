// The Unicode font file: Chinese bitmap glyphs keyed by Unicode code point.
// All numbers are little-endian.
//
//   offset   bytes  field
//   0        8      magic: 0x89 'T' 'V' 'U' 'F' CR LF 0x1A
//   8        1      version: 1 (records as they are) or 2 (records stored
//                   compressed)
//   9        1      glyph size N: 24 or 48 (dots per side); 96 too in
//                   version 2
//   10       2      reserved: 0
//   12       4      glyph count G: 1 or more
//   16       4 G    the code points, strictly increasing, each a Unicode
//                   scalar value (0..0x10FFFF, no surrogates)
// Version 1:
//   16 + 4 G R G    the glyph records (glyph_record.h, R = N x N / 8 bytes),
//                   in the order of the code points
// Version 2:
//   16 + 4 G 4 G    where each stored record ends: its end from the start
//                   of the records, strictly increasing (the first starts
//                   at 0, each other where the one before it ends)
//   16 + 8 G        the stored records, in the order of the code points: a
//                   record of R bytes is the record as it is, a shorter one
//                   is the record's rows compressed as a PCL printer takes
//                   them (class 2, pcl/glyph_compression.h), of N rows of N
//                   dots, so that a download can send it as it is
//
// Anything after the last record is ignored. The magic string cannot be
// mistaken for the start of a font file in GB2312 order, whose first record
// is the blank ideographic space, and the size checks below turn any other
// file away with a reason.
//
// The bytes of a file are untrusted: UnicodeFontIndex checks the header and
// the table once, when they are read, and every index it hands out is then
// a record that lies wholly within the file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/expected.h"
#include "common/font_format/glyph_record.h"

namespace tv::font_format {

inline constexpr std::array<uint8_t, 8> kUnicodeFontMagic = {0x89, 'T',  'V',  'U',
                                                             'F',  '\r', '\n', 0x1A};
inline constexpr uint8_t kUnicodeFontVersion = 1;
inline constexpr uint8_t kCompressedUnicodeFontVersion = 2;
inline constexpr int kFineGlyphSize = kFineGlyphDots;  // for 600-dpi printing
inline constexpr int64_t kRecordEndBytes = 4;

// The glyph sizes of a Unicode font file of `version`.
inline constexpr bool IsUnicodeGlyphSize(int size, uint8_t version) {
  return size == 24 || size == 48 || (version == kCompressedUnicodeFontVersion && size == 96);
}
inline constexpr int64_t kUnicodeFontHeaderBytes = 16;
inline constexpr int64_t kCodePointBytes = 4;

// True when the bytes begin with the magic string: the file is meant to be
// a Unicode font file, and is one or is damaged.
bool HasUnicodeFontMagic(std::span<const uint8_t> first_bytes);

// The header's fields, checked against each other and the file's size.
struct UnicodeFontHeader {
  uint8_t version = kUnicodeFontVersion;
  int glyph_size = 24;
  uint32_t glyph_count = 0;

  bool compressed() const { return version == kCompressedUnicodeFontVersion; }
  int64_t TableBytes() const { return int64_t{glyph_count} * kCodePointBytes; }
  // The record ends of a compressed file; none in version 1.
  int64_t EndsOffset() const { return kUnicodeFontHeaderBytes + TableBytes(); }
  int64_t EndsBytes() const { return compressed() ? int64_t{glyph_count} * kRecordEndBytes : 0; }
  int64_t RecordsOffset() const { return EndsOffset() + EndsBytes(); }
};

// Checks the first kUnicodeFontHeaderBytes bytes of a file of `file_size`
// bytes: the magic string, the version, the glyph size, the reserved bytes,
// and that the table and the records of that many glyphs fit in the file.
Expected<UnicodeFontHeader> ParseUnicodeFontHeader(std::span<const uint8_t> header,
                                                   int64_t file_size);

// The checked header and code point table of a Unicode font file: finds the
// record of a code point.
class UnicodeFontIndex {
 public:
  // Checks the header and the table at the start of `bytes` (the whole file,
  // or at least its header and table) for a file of `file_size` bytes.
  static Expected<UnicodeFontIndex> Parse(std::span<const uint8_t> bytes, int64_t file_size);
  // Reads the header and the table from an open file and checks them; the
  // file's size is taken from the descriptor.
  static Expected<UnicodeFontIndex> Read(int fd);
  // As Parse, for the bytes of the whole file mapped in memory: the index
  // uses the table where it lies (on a little-endian machine), so `file`
  // must outlive it.
  static Expected<UnicodeFontIndex> ParseMapped(std::span<const uint8_t> file);

  UnicodeFontIndex() = default;
  UnicodeFontIndex(const UnicodeFontIndex& other) { *this = other; }
  UnicodeFontIndex& operator=(const UnicodeFontIndex& other);
  UnicodeFontIndex(UnicodeFontIndex&& other) noexcept = default;
  UnicodeFontIndex& operator=(UnicodeFontIndex&& other) noexcept = default;

  int glyph_size() const { return header_.glyph_size; }
  int record_bytes() const;
  uint32_t glyph_count() const { return header_.glyph_count; }
  std::span<const char32_t> code_points() const { return code_points_; }

  // The index of the record of `c`, or nothing when the font lacks it.
  std::optional<uint32_t> RecordIndex(char32_t c) const;
  // The byte position in the file of record `index` (< glyph_count()) and
  // the bytes it is stored in (record_bytes(), or fewer when compressed).
  int64_t RecordPosition(uint32_t index) const;
  int StoredBytes(uint32_t index) const;
  bool compressed() const { return header_.compressed(); }

 private:
  // Checks the header and the table at the start of `bytes`; the table is
  // used in place when `in_place`, else copied.
  static Expected<UnicodeFontIndex> Check(std::span<const uint8_t> bytes, int64_t file_size,
                                          bool in_place);

  // Checks the record ends of a compressed file.
  std::optional<Error> CheckEnds(int64_t file_size) const;

  UnicodeFontHeader header_;
  std::vector<char32_t> owned_;            // the table, when copied
  std::span<const char32_t> code_points_;  // the table: owned_, or in the file's bytes
  std::vector<uint32_t> owned_ends_;       // the record ends, when copied
  std::span<const uint32_t> ends_;         // the record ends: owned_ends_, or in the file
};

// Turns a stored record (`stored`, StoredBytes long) of a file of glyph size
// `size` into the record's dots, RecordBytes(size) bytes at `record`; false
// when compressed rows are damaged (the record is then left blank).
bool UnpackRecord(std::span<const uint8_t> stored, int size, uint8_t* record);

// The header and the code point table that begin a Unicode font file of
// `code_points` (strictly increasing scalar values) at `glyph_size`; the
// records follow them. Errors: a size other than 24 or 48, no code points,
// or code points out of order or not Unicode characters.
Expected<std::vector<uint8_t>> UnicodeFontPrologue(int glyph_size,
                                                   std::span<const char32_t> code_points);

// The header, the code point table and the record ends that begin a
// compressed Unicode font file (version 2) whose records are stored in
// `stored_bytes[i]` bytes each (1..RecordBytes(glyph_size)); the stored
// records follow. Errors as UnicodeFontPrologue, and a size other than 24,
// 48 or 96.
Expected<std::vector<uint8_t>> CompressedUnicodeFontPrologue(int glyph_size,
                                                             std::span<const char32_t> code_points,
                                                             std::span<const int> stored_bytes);

// The bytes a record is stored in by a compressed file: its rows as
// compressed by the PCL module when that is smaller, else the record. `out`
// must hold RecordBytes(size) bytes; returns how many it holds.
size_t PackRecord(std::span<const uint8_t> record, int size, uint8_t* out);

// "U+4E2D": a code point as people write it.
std::string CodePointName(char32_t c);

}  // namespace tv::font_format
