/*
 * Builds font data that can be worked out again from its inputs, so a glyph is checked without a
 * stored table. SyntheticFontRecord defines the record: the file builder strings such records
 * together, and the identifier reads a code out of a glyph, then rebuilds the record to compare.
 * The 96-dot functions stand apart: one makes seeded records, the other packs what a callback
 * returns and puts the prologue in front.
 */
#include "tests/support/synthetic_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "common/font_format/unicode_font.h"

namespace tv::test {

namespace {

// The sum keeps only its low 8 bits: code C4E3, tag 5, k = 3 gives 1372 + 2951 + 87 + 505 + 0 =
// 4915, stored as 0x33.
uint8_t PatternByte(uint8_t r, uint8_t c, size_t k, uint8_t tag) {
  return static_cast<uint8_t>(r * 7 + c * 13 + k * 29 + tag * 101 + (k >> 3));
}

}  // namespace

std::string SyntheticFontRecord(uint16_t code, int glyph_size, uint8_t tag) {
  const size_t size = glyph_size == 48 ? 288 : 72;
  const uint8_t r = static_cast<uint8_t>(code >> 8);
  const uint8_t c = static_cast<uint8_t>(code & 0xFF);
  std::string record(size, '\0');
  record[0] = static_cast<char>(r);
  record[1] = static_cast<char>(c);
  record[2] = static_cast<char>(tag);
  for (size_t k = 3; k < size; ++k) record[k] = static_cast<char>(PatternByte(r, c, k, tag));
  return record;
}

std::string SyntheticFontFile(int glyph_size, bool skip, int header, uint8_t tag) {
  std::string file(static_cast<size_t>(header), 'H');
  for (int row = 1; row <= 87; ++row) {
    if (skip && row >= 10 && row <= 15) continue;
    for (int cell = 1; cell <= 94; ++cell) {
      file += SyntheticFontRecord(static_cast<uint16_t>(((row + 0xA0) << 8) | (cell + 0xA0)),
                                  glyph_size, tag);
    }
  }
  return file;
}

std::optional<uint16_t> IdentifySyntheticGlyph(const Glyph48& glyph, int glyph_size, uint8_t tag) {
  std::string record;
  if (glyph_size == 48) {
    record.assign(reinterpret_cast<const char*>(glyph.data()), glyph.size());
  } else {
    // Undo the doubling dot by dot, and require that every dot of the
    // 48 x 48 glyph is the dot it was made from.
    record.assign(72, '\0');
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        // Reads the upper left dot of each 2 x 2 block: for x = 5, y = 1 that is bit 5 of glyph
        // byte 13, which sets 0x04 in record byte 3.
        const int bit = (glyph[(2 * y) * 6 + (2 * x) / 8] >> (7 - (2 * x) % 8)) & 1;
        if (bit)
          record[y * 3 + x / 8] = static_cast<char>(record[y * 3 + x / 8] | (0x80 >> (x % 8)));
      }
    }
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 48; ++x) {
        const int bit = (glyph[y * 6 + x / 8] >> (7 - x % 8)) & 1;
        const int src =
            (static_cast<uint8_t>(record[(y / 2) * 3 + (x / 2) / 8]) >> (7 - (x / 2) % 8)) & 1;
        if (bit != src) return std::nullopt;
      }
    }
  }
  // Without the casts to uint8_t, a byte such as 0xC4 would be sign-extended where char is signed.
  const uint16_t code = static_cast<uint16_t>((static_cast<uint8_t>(record[0]) << 8) |
                                              static_cast<uint8_t>(record[1]));
  if (record != SyntheticFontRecord(code, glyph_size, tag)) return std::nullopt;
  return code;
}

std::vector<uint8_t> FineNoiseRecord(char32_t c, int stroke_every, int row_gap) {
  std::mt19937 rng(static_cast<unsigned>(c));
  std::vector<uint8_t> record(1152, 0);
  if (c % static_cast<char32_t>(stroke_every) == 0) {
    // `row_gap` must be above 0, or this loop never ends.
    for (int y = 8 + static_cast<int>(rng() % 8); y < 90; y += row_gap) {
      // The right limit is drawn again at every dot, so a stroke ends at a random place: never
      // before dot 76, never past 95.
      for (int x = static_cast<int>(rng() % 20); x < 96 - static_cast<int>(rng() % 20); ++x) {
        record[static_cast<size_t>(y * 12 + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  } else {
    for (uint8_t& b : record) b = static_cast<uint8_t>(rng());
  }
  return record;
}

std::string FineUnicodeFontFile(std::vector<char32_t> points,
                                const std::function<std::vector<uint8_t>(char32_t)>& record_of) {
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  std::vector<int> stored;
  std::string records;
  for (char32_t c : points) {
    const std::vector<uint8_t> record = record_of(c);
    std::vector<uint8_t> packed(record.size());
    const size_t n = font_format::PackRecord(record, 96, packed.data());
    // Lengths and records are both gathered in the order of `points`, which the prologue is given
    // too.
    stored.push_back(static_cast<int>(n));
    records.append(reinterpret_cast<const char*>(packed.data()), n);
  }
  const auto prologue = font_format::CompressedUnicodeFontPrologue(96, points, stored);
  if (!prologue) {
    // Marks the test as failed but lets it run on, with an empty file.
    ADD_FAILURE() << prologue.error();
    return "";
  }
  return std::string(prologue->begin(), prologue->end()) + records;
}

}  // namespace tv::test
