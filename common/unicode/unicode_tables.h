// The generated character tables behind utf8.h, gb18030.h, gb2312.h and
// width.h (unicode_tables.cpp, written by
// tools/unicode_tables/make_unicode_tables.py). Read them through those
// headers.
#pragma once

#include <cstdint>

#include "common/unicode/double_byte.h"

namespace tv::unicode::tables {

// GB18030 two-byte codes: lead 0x81..0xFE, trail 0x40..0x7E or 0x80..0xFE,
// entry (lead - 0x81) x 190 + trail column, the code point (never 0).
inline constexpr int kGb18030Leads = 126;
inline constexpr int kGb18030Trails = 190;
extern const uint32_t kGb18030TwoByte[kGb18030Leads * kGb18030Trails];

// Four-byte codes 81308130..8431A439 (linear index 0..39419) give the BMP
// code points that no two-byte code has, in runs: from `index` on, code
// points count up from `point` until the next run; a run of point 0 holds
// codes without a character.
struct FourByteRun {
  uint32_t index;
  uint16_t point;
};
extern const FourByteRun kGb18030FourByteRuns[];
extern const int kGb18030FourByteRunCount;

// GB2312 rows 0xA1..0xF7, cells 0xA1..0xFE: the code point (0: unassigned).
inline constexpr int kGb2312Rows = unicode::kGbRows;
inline constexpr int kGb2312Cells = unicode::kGbCells;
extern const uint16_t kGb2312ToUnicode[kGb2312Rows * kGb2312Cells];

// Unicode (BMP) to GB2312 in pages of 256 code points: kUnicodeToGb2312[
// kUnicodeToGb2312Page[point >> 8]][point & 0xFF] is the GbCode, 0 for none.
extern const uint8_t kUnicodeToGb2312Page[256];
extern const uint16_t kUnicodeToGb2312[][256];

// BIG5 lead bytes 0xA1..0xF9, trail bytes 0x40..0x7E and 0xA1..0xFE (157
// columns, packed): the BMP code point (0: unassigned).
using unicode::kBig5Leads;
using unicode::kBig5Trails;
extern const uint16_t kBig5ToUnicode[kBig5Leads * kBig5Trails];

// Stand-ins for characters without a GB2312 code, sorted by `point`.
struct StandIn {
  uint32_t point;
  uint32_t stand_in;
};
extern const StandIn kGbStandIns[];
extern const int kGbStandInCount;

// Runs of code points whose width is not 1, sorted.
struct WidthRun {
  uint32_t first;
  uint32_t last;
  uint8_t width;
};
extern const WidthRun kWidthRuns[];
extern const int kWidthRunCount;

}  // namespace tv::unicode::tables
