// Layout of a Chinese bitmap font file in GB2312 order: a header that is
// ignored, then one glyph record (glyph_record.h) per GB2312 position, row
// by row, the 94 cells of each row in order: rows 1..87 (8178 records), or
// rows 1..9 followed directly by rows 16..87 when rows 10..15 are left out
// (7614 records). Row and cell are the GB code's bytes less 0xA0. Anything
// after the last record is ignored. The print driver reads 24 x 24 and
// 48 x 48 files, the browser also 16 x 16 ones.
#pragma once

#include <cstdint>
#include <optional>

#include "common/font_format/glyph_record.h"

namespace tv::font_format {

inline constexpr int kRowsInFile = 87;
inline constexpr int kCellsPerRow = 94;
inline constexpr int kSkippedFirstRow = 10;  // rows 10..15 are the ones left out
inline constexpr int kSkippedLastRow = 15;
inline constexpr int kSkippedRows = kSkippedLastRow - kSkippedFirstRow + 1;
inline constexpr int kAssignedCharacters = 7445;  // GB2312 characters in rows 1..87

// The glyph sizes of a file in GB2312 order (16 for the browser only).
inline constexpr bool IsGlyphSize(int size) { return size == 16 || IsPrinterGlyphSize(size); }

inline constexpr int RowsWritten(bool skip_rows) {
  return skip_rows ? kRowsInFile - kSkippedRows : kRowsInFile;
}

inline constexpr int RecordCount(bool skip_rows) { return RowsWritten(skip_rows) * kCellsPerRow; }

// Bytes after the header: 588816 for a full 24 x 24 file, 548208 without
// rows 10..15; 2355264 and 2192832 at 48 x 48.
inline constexpr int64_t RecordsBytes(int size, bool skip_rows) {
  return int64_t{RecordBytes(size)} * RecordCount(skip_rows);
}

inline constexpr bool RowIsWritten(int row, bool skip_rows) {
  return !(skip_rows && row >= kSkippedFirstRow && row <= kSkippedLastRow);
}

// Index of the record of GB row 1..87, cell 1..94; nothing for a position
// that the file does not hold.
inline constexpr std::optional<int> RecordIndex(int row, int cell, bool skip_rows) {
  if (row < 1 || row > kRowsInFile || cell < 1 || cell > kCellsPerRow) return std::nullopt;
  if (!RowIsWritten(row, skip_rows)) return std::nullopt;
  int i = row - 1;
  if (skip_rows && row > kSkippedLastRow) i -= kSkippedRows;
  return i * kCellsPerRow + (cell - 1);
}

// The glyph size and row choice that a file of `records_bytes` bytes after
// its header has, when it is one of the known sizes.
struct FileShape {
  int size;
  bool skip_rows;
};
inline constexpr std::optional<FileShape> ShapeOfSize(int64_t records_bytes) {
  for (int size : {24, 48, 16}) {
    for (bool skip : {false, true}) {
      if (RecordsBytes(size, skip) == records_bytes) return FileShape{size, skip};
    }
  }
  return std::nullopt;
}

}  // namespace tv::font_format
