/*
 * Reads and builds the tables at the front of a Unicode font file and finds glyph records through
 * them. Read, Parse and ParseMapped all lead to Check, which has the header validated and then
 * tests the code points and, in a compressed file, the record ends. Lookups rely on those tests:
 * RecordIndex turns a code point into an index, from which RecordPosition and StoredBytes give the
 * record's place and length. An index holds its own tables or views the caller's bytes, which must
 * then outlive it. The prologue functions write what the reader accepts; PackRecord and
 * UnpackRecord convert single records.
 */
#include "common/font_format/unicode_font.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/font_format/glyph_record.h"
#include "common/font_format/read_at.h"
#include "common/pcl/glyph_compression.h"

namespace tv::font_format {
namespace {

// Put together byte by byte, so neither the alignment of `p` nor the machine's byte order matters:
// 41 4E 00 00 gives 0x4E41.
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Why `c` cannot follow `previous` (at entry `i` of the table); nothing when
// it can.
std::optional<Error> CheckTableEntry(uint32_t i, char32_t c, std::optional<char32_t> previous) {
  if (!IsScalarValue(c)) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(c));
    return Error{"entry " + std::to_string(i) + " of the code point table (" + text +
                 ") is not a Unicode character"};
  }
  // An equal code point is refused as well, so the table holds no duplicates.
  if (previous && c <= *previous) {
    return Error{"the code point table is not in increasing order (" + CodePointName(c) +
                 " after " + CodePointName(*previous) + ", entry " + std::to_string(i) + ")"};
  }
  return std::nullopt;
}

}  // namespace

// Pads to at least four digits: 0x41 gives U+0041, 0x1F600 gives U+1F600.
std::string CodePointName(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

bool HasUnicodeFontMagic(std::span<const uint8_t> first_bytes) {
  return first_bytes.size() >= kUnicodeFontMagic.size() &&
         std::equal(kUnicodeFontMagic.begin(), kUnicodeFontMagic.end(), first_bytes.begin());
}

Expected<UnicodeFontHeader> ParseUnicodeFontHeader(std::span<const uint8_t> header,
                                                   int64_t file_size) {
  if (!HasUnicodeFontMagic(header)) return Error{"not a Unicode font file (no magic string)"};
  // `header` is what the caller has at hand, `file_size` the length of the whole file; both must
  // cover the header. The fixed indices below, up to header[15], depend on this.
  if (header.size() < static_cast<size_t>(kUnicodeFontHeaderBytes) ||
      file_size < kUnicodeFontHeaderBytes) {
    return Error{"the header is cut short (" + std::to_string(file_size) + " bytes)"};
  }
  if (header[8] != kUnicodeFontVersion && header[8] != kCompressedUnicodeFontVersion) {
    return Error{"unknown format version " + std::to_string(header[8]) + " (this program reads " +
                 std::to_string(kUnicodeFontVersion) + " and " +
                 std::to_string(kCompressedUnicodeFontVersion) + ")"};
  }
  UnicodeFontHeader result;
  result.version = header[8];
  result.glyph_size = header[9];
  if (!IsUnicodeGlyphSize(result.glyph_size, result.version)) {
    return Error{"glyph size " + std::to_string(result.glyph_size) +
                 (result.compressed() ? " is not 24, 48 or 96" : " is not 24 or 48")};
  }
  if (header[10] != 0 || header[11] != 0) return Error{"the reserved header bytes are not zero"};
  result.glyph_count = Le32(&header[12]);
  if (result.glyph_count == 0) return Error{"the file holds no glyphs"};
  if (result.compressed()) {
    // The stored records' sizes are checked with their ends.
    if (result.RecordsOffset() > file_size) {
      return Error{"the header counts " + std::to_string(result.glyph_count) +
                   " glyphs, whose code points and record ends need " +
                   std::to_string(result.RecordsOffset()) + " bytes, but the file has " +
                   std::to_string(file_size)};
    }
    return result;
  }
  // The count comes from the file and can be as large as 2^32 - 1, so the product is taken in 64
  // bits. 1000 glyphs of 48 x 48 need 288000 bytes after the tables.
  const int64_t needed =
      result.RecordsOffset() + int64_t{result.glyph_count} * RecordBytes(result.glyph_size);
  // A longer file passes; bytes after the last record are ignored.
  if (needed > file_size) {
    return Error{"the header counts " + std::to_string(result.glyph_count) + " glyphs of " +
                 std::to_string(result.glyph_size) + " x " + std::to_string(result.glyph_size) +
                 " dots, which need " + std::to_string(needed) + " bytes, but the file has " +
                 std::to_string(file_size)};
  }
  return result;
}

// A span over the other index's own vector must be pointed at the copy made here, or it would
// dangle once the other index is gone. An empty vector means that the table is viewed in place or
// absent; then the span itself is copied, and both indexes depend on the same outside bytes.
UnicodeFontIndex& UnicodeFontIndex::operator=(const UnicodeFontIndex& other) {
  if (this == &other) return *this;
  header_ = other.header_;
  if (other.owned_.empty()) {
    owned_.clear();
    code_points_ = other.code_points_;
  } else {
    owned_ = other.owned_;
    code_points_ = owned_;
  }
  if (other.owned_ends_.empty()) {
    owned_ends_.clear();
    ends_ = other.ends_;
  } else {
    owned_ends_ = other.owned_ends_;
    ends_ = owned_ends_;
  }
  return *this;
}

// `bytes` may be just the front of the file, up to the end of the tables, while `file_size` is
// that of the whole file. The tables are copied, so `bytes` need not outlive the index.
Expected<UnicodeFontIndex> UnicodeFontIndex::Parse(std::span<const uint8_t> bytes,
                                                   int64_t file_size) {
  return Check(bytes, file_size, false);
}

Expected<UnicodeFontIndex> UnicodeFontIndex::ParseMapped(std::span<const uint8_t> file) {
  // The tables can be used as they lie only if the machine is little-endian, as the file is, and
  // the start is aligned for char32_t. Otherwise they are copied, with the same result.
  const bool in_place = std::endian::native == std::endian::little &&
                        reinterpret_cast<uintptr_t>(file.data()) % alignof(char32_t) == 0;
  return Check(file, static_cast<int64_t>(file.size()), in_place);
}

Expected<UnicodeFontIndex> UnicodeFontIndex::Check(std::span<const uint8_t> bytes,
                                                   int64_t file_size, bool in_place) {
  Expected<UnicodeFontHeader> header = ParseUnicodeFontHeader(bytes, file_size);
  if (!header) return Error{header.error()};
  // The header was checked against the file's size, not against the bytes handed over, which may
  // be fewer.
  if (static_cast<int64_t>(bytes.size()) < header->RecordsOffset()) {
    return Error{"the code point table is cut short"};
  }
  UnicodeFontIndex index;
  index.header_ = *header;
  // Every program that opens the file reads the whole table: one pass
  // without branches decides whether all of it is sound; only a bad table
  // is walked again, for the first entry at fault.
  const uint32_t count = header->glyph_count;  // 1 or more
  const uint8_t* table = bytes.data() + kUnicodeFontHeaderBytes;
  const char32_t* out;
  if (in_place) {
    out = reinterpret_cast<const char32_t*>(table);
  } else {
    index.owned_.resize(count);
    char32_t* copy = index.owned_.data();
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(copy, table, size_t{count} * kCodePointBytes);
    } else {
      for (uint32_t i = 0; i < count; ++i) copy[i] = Le32(table + int64_t{i} * kCodePointBytes);
    }
    out = copy;
  }
  index.code_points_ = std::span<const char32_t>(out, count);
  // Increasing from entry to entry and at most U+10FFFF at the last entry
  // bound them all; a surrogate anywhere is the remaining fault.
  uint32_t faults = (out[count - 1] > 0x10FFFF) | (out[0] - 0xD800 < 0x800);
  for (uint32_t i = 1; i < count; ++i) {
    faults |= static_cast<uint32_t>(out[i] <= out[i - 1]) |
              static_cast<uint32_t>(out[i] - 0xD800 < 0x800);
  }
  const bool sound = faults == 0;
  if (!sound) {
    std::optional<char32_t> before;
    // The same rules applied entry by entry, so this walk returns at the fault that the pass above
    // noticed.
    for (uint32_t i = 0; i < count; ++i) {
      if (std::optional<Error> e = CheckTableEntry(i, out[i], before)) return *e;
      before = out[i];
    }
  }
  if (header->compressed()) {
    const uint8_t* ends = bytes.data() + header->EndsOffset();
    if (in_place) {
      index.ends_ = std::span<const uint32_t>(reinterpret_cast<const uint32_t*>(ends), count);
    } else {
      index.owned_ends_.resize(count);
      for (uint32_t i = 0; i < count; ++i) {
        index.owned_ends_[i] = Le32(ends + int64_t{i} * kRecordEndBytes);
      }
      index.ends_ = index.owned_ends_;
    }
    // Comes after both tables are set, since CheckEnds reads the ends and names a bad record by
    // its code point.
    if (std::optional<Error> e = index.CheckEnds(file_size)) return *e;
  }
  return index;
}

// Each end is counted from the start of the records, so a record's length is its end less the one
// before. At 24 x 24, ends 40, 100, 180 mean 40, 60 and 80 bytes, and the third is refused as more
// than 72.
std::optional<Error> UnicodeFontIndex::CheckEnds(int64_t file_size) const {
  const int64_t room = file_size - header_.RecordsOffset();
  const uint32_t most = static_cast<uint32_t>(record_bytes());
  uint32_t start = 0;
  for (uint32_t i = 0; i < ends_.size(); ++i) {
    const uint32_t end = ends_[i];
    // The first test guards the second: the subtraction is unsigned and would wrap if `end` were
    // below `start`.
    if (end <= start || end - start > most) {
      return Error{"record " + std::to_string(i) + " (" + CodePointName(code_points_[i]) +
                   ") is stored in " + (end <= start ? "no" : std::to_string(end - start)) +
                   " bytes (1.." + std::to_string(most) + ")"};
    }
    start = end;
  }
  // The ends only increase, so the last one bounds all records. `room` is not negative, because
  // the header check refused a file too short for its tables.
  if (start > room) {
    return Error{"the records reach to byte " + std::to_string(header_.RecordsOffset() + start) +
                 ", but the file has " + std::to_string(file_size)};
  }
  return std::nullopt;
}

// Reads in two steps, the header and then the tables whose size it gives; no glyph record is read.
// `fd` stays open for the caller.
Expected<UnicodeFontIndex> UnicodeFontIndex::Read(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Error{std::string("cannot read it: ") + std::strerror(errno)};
  const int64_t file_size = st.st_size;
  // A file shorter than a header gives a shorter buffer, so that the header parser can say what is
  // wrong instead of the read failing.
  std::vector<uint8_t> bytes(
      static_cast<size_t>(std::clamp<int64_t>(file_size, 0, kUnicodeFontHeaderBytes)));
  if (!ReadAt(fd, 0, bytes.data(), bytes.size())) return Error{"the header cannot be read"};
  Expected<UnicodeFontHeader> header = ParseUnicodeFontHeader(bytes, file_size);
  if (!header) return Error{header.error()};
  // The table and the record ends fit in the file (checked above), so
  // their size is bounded.
  bytes.resize(static_cast<size_t>(header->RecordsOffset()));
  if (!ReadAt(fd, kUnicodeFontHeaderBytes, bytes.data() + kUnicodeFontHeaderBytes,
              static_cast<size_t>(header->TableBytes() + header->EndsBytes()))) {
    return Error{"the code point table cannot be read"};
  }
  // Parse copies the tables, as `bytes` ends with this function.
  return Parse(bytes, file_size);
}

int UnicodeFontIndex::record_bytes() const { return RecordBytes(header_.glyph_size); }

// The binary search needs the strictly increasing order that Check enforces. The place in the
// table is also the record's number.
std::optional<uint32_t> UnicodeFontIndex::RecordIndex(char32_t c) const {
  auto it = std::lower_bound(code_points_.begin(), code_points_.end(), c);
  if (it == code_points_.end() || *it != c) return std::nullopt;
  return static_cast<uint32_t>(it - code_points_.begin());
}

// `index` must be below the glyph count, as RecordIndex returns it. Plain records have equal
// lengths, so record 10 at 48 x 48 lies 2880 bytes into the records; a compressed one starts where
// the one before it ends.
int64_t UnicodeFontIndex::RecordPosition(uint32_t index) const {
  if (header_.compressed()) return header_.RecordsOffset() + (index == 0 ? 0 : ends_[index - 1]);
  return header_.RecordsOffset() + int64_t{index} * record_bytes();
}

// With ends 40 and 100, record 1 takes 60 bytes. CheckEnds has kept the difference within
// 1..record_bytes(), so it fits an int.
int UnicodeFontIndex::StoredBytes(uint32_t index) const {
  if (!header_.compressed()) return record_bytes();
  return static_cast<int>(ends_[index] - (index == 0 ? 0 : ends_[index - 1]));
}

// The length alone tells the two forms apart: a record of full size is plain, any other is
// expanded as compressed rows. `record` needs room for the full size; if the rows do not expand to
// exactly that, it is left blank and the result is false.
bool UnpackRecord(std::span<const uint8_t> stored, int size, uint8_t* record) {
  const size_t bytes = static_cast<size_t>(RecordBytes(size));
  if (stored.size() == bytes) {
    std::memcpy(record, stored.data(), bytes);
    return true;
  }
  std::optional<std::vector<uint8_t>> rows = pcl::ExpandRows(stored, size, size);
  if (!rows || rows->size() != bytes) {
    std::memset(record, 0, bytes);
    return false;
  }
  std::memcpy(record, rows->data(), bytes);
  return true;
}

// `out` needs room for record.size() bytes and is lent as the buffer for the compressed form, so
// only the plain form is copied here. The returned length must be kept as the record's stored
// size, since UnpackRecord chooses by it.
size_t PackRecord(std::span<const uint8_t> record, int size, uint8_t* out) {
  const pcl::CharacterData data =
      pcl::SmallerCharacterData(record, size, std::span<uint8_t>(out, record.size()));
  if (data.char_class == pcl::kCompressedClass) return data.bytes.size();
  std::memcpy(out, record.data(), record.size());
  return record.size();
}

Expected<std::vector<uint8_t>> CompressedUnicodeFontPrologue(int glyph_size,
                                                             std::span<const char32_t> code_points,
                                                             std::span<const int> stored_bytes) {
  if (!IsUnicodeGlyphSize(glyph_size, kCompressedUnicodeFontVersion)) {
    return Error{"glyph size " + std::to_string(glyph_size) + " is not 24, 48 or 96"};
  }
  if (stored_bytes.size() != code_points.size()) {
    return Error{"a stored size is needed for each glyph"};
  }
  // The 24 only satisfies the size test of UnicodeFontPrologue, which refuses 96; the version and
  // size bytes are overwritten next.
  Expected<std::vector<uint8_t>> bytes = UnicodeFontPrologue(24, code_points);
  if (!bytes) return bytes;
  (*bytes)[8] = kCompressedUnicodeFontVersion;
  (*bytes)[9] = static_cast<uint8_t>(glyph_size);
  const size_t at = bytes->size();
  bytes->resize(at + kRecordEndBytes * code_points.size());
  // Summed in 64 bits so that a total above 32 bits is noticed before it is written. Stored sizes
  // 40 and 60 become ends 40 and 100.
  uint64_t end = 0;
  for (size_t i = 0; i < stored_bytes.size(); ++i) {
    // The same limits as in CheckEnds, so that the reader accepts what is written here.
    if (stored_bytes[i] < 1 || stored_bytes[i] > RecordBytes(glyph_size)) {
      return Error{"record " + std::to_string(i) + " cannot be stored in " +
                   std::to_string(stored_bytes[i]) + " bytes"};
    }
    end += static_cast<uint64_t>(stored_bytes[i]);
    if (end > UINT32_MAX) return Error{"the records take more than 4 GB"};
    PutLe32(&(*bytes)[at + kRecordEndBytes * i], static_cast<uint32_t>(end));
  }
  return bytes;
}

Expected<std::vector<uint8_t>> UnicodeFontPrologue(int glyph_size,
                                                   std::span<const char32_t> code_points) {
  if (!IsPrinterGlyphSize(glyph_size)) {
    return Error{"glyph size " + std::to_string(glyph_size) + " is not 24 or 48"};
  }
  if (code_points.empty()) return Error{"a Unicode font file needs at least one glyph"};
  if (code_points.size() > UINT32_MAX) return Error{"too many glyphs"};
  // The zero fill also sets the reserved bytes 10 and 11, which the header parser requires to be
  // zero.
  std::vector<uint8_t> bytes(
      static_cast<size_t>(kUnicodeFontHeaderBytes + kCodePointBytes * code_points.size()), 0);
  std::copy(kUnicodeFontMagic.begin(), kUnicodeFontMagic.end(), bytes.begin());
  bytes[8] = kUnicodeFontVersion;
  bytes[9] = static_cast<uint8_t>(glyph_size);
  PutLe32(&bytes[12], static_cast<uint32_t>(code_points.size()));
  std::optional<char32_t> previous;
  for (size_t i = 0; i < code_points.size(); ++i) {
    // The reader's own rules: the caller must pass the code points sorted and without duplicates,
    // as nothing is reordered here.
    if (std::optional<Error> e =
            CheckTableEntry(static_cast<uint32_t>(i), code_points[i], previous)) {
      return *e;
    }
    PutLe32(&bytes[kUnicodeFontHeaderBytes + kCodePointBytes * i], code_points[i]);
    previous = code_points[i];
  }
  return bytes;
}

}  // namespace tv::font_format
