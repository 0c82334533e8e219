// Layout of a Chinese bitmap font file: an ignored header, then one glyph
// record per GB2312 position, row by row (rows 1..87, or rows 1..9 and
// 16..87 when rows 10..15 are left out), 94 cells a row. A record is an
// N x N square of dots stored row by row from the top, N / 8 bytes a row,
// the most significant bit the leftmost dot, 1 a black dot.
#pragma once

#include <cstdint>
#include <optional>

namespace mkcclib {

inline constexpr int kRowsInFile = 87;
inline constexpr int kCellsPerRow = 94;
inline constexpr int kSkippedFirstRow = 10;  // rows 10..15 are the ones left out
inline constexpr int kSkippedLastRow = 15;
inline constexpr int kSkippedRows = kSkippedLastRow - kSkippedFirstRow + 1;
inline constexpr int kAssignedCharacters = 7445;  // GB2312 characters in rows 1..87

inline constexpr bool IsGlyphSize(int size) { return size == 16 || size == 24 || size == 48; }

inline constexpr int RecordBytes(int size) { return size * size / 8; }

inline constexpr int RowsWritten(bool skip_rows) {
  return skip_rows ? kRowsInFile - kSkippedRows : kRowsInFile;
}

inline constexpr int RecordCount(bool skip_rows) { return RowsWritten(skip_rows) * kCellsPerRow; }

// Bytes after the header.
inline constexpr int64_t RecordsBytes(int size, bool skip_rows) {
  return int64_t{RecordBytes(size)} * RecordCount(skip_rows);
}

inline constexpr bool RowIsWritten(int row, bool skip_rows) {
  return !(skip_rows && row >= kSkippedFirstRow && row <= kSkippedLastRow);
}

// Index of the record of GB row 1..87, cell 1..94; nothing for a row that
// the file does not hold.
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
inline std::optional<FileShape> ShapeOfSize(int64_t records_bytes) {
  for (int size : {24, 48, 16}) {
    for (bool skip : {false, true}) {
      if (RecordsBytes(size, skip) == records_bytes) return FileShape{size, skip};
    }
  }
  return std::nullopt;
}

}  // namespace mkcclib
