// Fuzz target: any bytes as a Unicode font file. The parser either refuses
// them with a message or hands out an index whose every record lies within
// the bytes and whose lookups find each code point's own record.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "common/font_format/glyph_record.h"
#include "common/font_format/unicode_font.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace ff = tv::font_format;
  const std::span<const uint8_t> bytes(data, size);
  tv::Expected<ff::UnicodeFontIndex> index =
      ff::UnicodeFontIndex::Parse(bytes, static_cast<int64_t>(size));
  // The table used where it lies (as from a mapped file, aligned as a map
  // is) passes and fails alike, with the same code points.
  std::vector<uint32_t> aligned((size + 3) / 4);
  if (size > 0) std::memcpy(aligned.data(), data, size);
  const tv::Expected<ff::UnicodeFontIndex> mapped = ff::UnicodeFontIndex::ParseMapped(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(aligned.data()), size));
  Check(mapped.ok() == index.ok());
  if (mapped.ok()) {
    Check(std::equal(mapped->code_points().begin(), mapped->code_points().end(),
                     index->code_points().begin(), index->code_points().end()));
  } else {
    Check(mapped.error() == index.error());
  }
  if (!index) {
    Check(!index.error().empty());
    return 0;
  }
  Check(ff::HasUnicodeFontMagic(bytes));
  Check(ff::IsUnicodeGlyphSize(index->glyph_size(), index->compressed()
                                                        ? ff::kCompressedUnicodeFontVersion
                                                        : ff::kUnicodeFontVersion));
  const auto& points = index->code_points();
  Check(points.size() == index->glyph_count() && !points.empty());
  for (uint32_t k = 0; k < points.size(); ++k) {
    Check(points[k] <= 0x10FFFF && (points[k] < 0xD800 || points[k] > 0xDFFF));
    if (k > 0) Check(points[k - 1] < points[k]);
    Check(index->RecordIndex(points[k]) == k);
    const int64_t at = index->RecordPosition(k);
    const int stored = index->StoredBytes(k);
    Check(stored >= 1 && stored <= index->record_bytes());
    Check(at >= 0 && at + stored <= static_cast<int64_t>(size));
    // Stored rows unpack or are told damaged; never read past their bytes.
    std::vector<uint8_t> record(static_cast<size_t>(index->record_bytes()));
    ff::UnpackRecord(std::span<const uint8_t>(data + at, static_cast<size_t>(stored)),
                     index->glyph_size(), record.data());
    if (k + 1 < points.size() && points[k] + 1 < points[k + 1]) {
      Check(!index->RecordIndex(points[k] + 1));
    }
  }
  // The prologue a builder would write for the same table starts the file.
  if (index->compressed()) return 0;
  tv::Expected<std::vector<uint8_t>> prologue =
      ff::UnicodeFontPrologue(index->glyph_size(), points);
  Check(prologue.ok() && prologue->size() <= size);
  for (size_t i = 0; i < prologue->size(); ++i) Check((*prologue)[i] == data[i]);
  return 0;
}
