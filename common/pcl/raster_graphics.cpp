/*
 * Builds the commands that frame a raster picture, and packs and unpacks its rows in two ways. The
 * run-length functions treat each row by itself, whereas the delta functions work against a seed
 * row that the caller keeps and must hold equal on both sides. The packers append to the caller's
 * buffer without clearing it, so the row's byte count for the row command is the growth of that
 * buffer. The unpackers check lengths before each copy and report bad data by returning false.
 */
#include "common/pcl/raster_graphics.h"

#include <algorithm>

namespace tv::pcl {
namespace {

std::string Numbered(std::string_view prefix, size_t number, char terminator) {
  std::string command(prefix);
  command += std::to_string(number);
  command += terminator;
  return command;
}

}  // namespace

std::string RasterResolutionCommand(unsigned dpi) { return Numbered("\x1b*t", dpi, 'R'); }
std::string RasterWidthCommand(unsigned dots) { return Numbered("\x1b*r", dots, 'S'); }
std::string RasterCompressionCommand(RasterCompression method) {
  return Numbered("\x1b*b", static_cast<unsigned>(method), 'M');
}
std::string RasterRowCommand(size_t bytes) { return Numbered("\x1b*b", bytes, 'W'); }
std::string RasterSkipRowsCommand(unsigned rows) { return Numbered("\x1b*b", rows, 'Y'); }
std::string CursorPositionCommand(unsigned x, unsigned y) {
  return Numbered(Numbered("\x1b*p", x, 'x'), y, 'Y');
}
std::string PageSizeCommand(unsigned pcl_size) { return Numbered("\x1b&l", pcl_size, 'A'); }

// For 5 5 5 7 8 the output is FE 05 (257 - 3 = 254, then the byte) and 01 07 08 (two literals). An
// empty row appends nothing.
void AppendRunLengthRow(std::span<const uint8_t> row, std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < row.size()) {
    // A repeat of three or more bytes is worth a repeat group.
    size_t run = 1;
    while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
    // A pair ending the row costs two bytes as a repeat but three as a literal. Runs stop at 128,
    // whose control byte is 129 (-127), so the skipped value -128 is not produced.
    if (run >= 3 || (run == 2 && i + run == row.size())) {
      out.push_back(static_cast<uint8_t>(257 - run));  // -(run - 1)
      out.push_back(row[i]);
      i += run;
      continue;
    }
    // Literal bytes up to the next repeat of three.
    size_t end = i;
    // At least one byte is taken, because three equal bytes at i were already handled above; the
    // outer loop therefore advances. The limit of 128 keeps the control byte at 127 or less.
    while (end < row.size() && end - i < 128) {
      if (end + 2 < row.size() && row[end] == row[end + 1] && row[end] == row[end + 2]) break;
      ++end;
    }
    out.push_back(static_cast<uint8_t>(end - i - 1));
    out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
               row.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
}

// If only bytes 2 and 3 differ, the group is 0x22 (count 2 less one in the top bits, offset 2) and
// the two new bytes. Differences longer than 8 bytes continue in a new group with offset 0.
void AppendDeltaRow(std::span<const uint8_t> row, std::span<const uint8_t> seed,
                    std::vector<uint8_t>& out) {
  size_t position = 0;  // the byte after the previous group
  size_t i = 0;
  const size_t n = std::min(row.size(), seed.size());
  while (i < n) {
    if (row[i] == seed[i]) {
      ++i;
      continue;
    }
    size_t count = 1;
    while (count < 8 && i + count < n && row[i + count] != seed[i + count]) ++count;
    size_t offset = i - position;
    const uint8_t low = static_cast<uint8_t>(std::min<size_t>(offset, 31));
    out.push_back(static_cast<uint8_t>(((count - 1) << 5) | low));
    // An offset of exactly 31 still needs a following 0 byte. An offset of 300 is sent as 31, 255
    // and 14; the closing byte below 255, even if 0, ends the chain.
    if (low == 31) {
      offset -= 31;
      while (offset >= 255) {
        out.push_back(255);
        offset -= 255;
      }
      out.push_back(static_cast<uint8_t>(offset));
    }
    out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
               row.begin() + static_cast<std::ptrdiff_t>(i + count));
    i += count;
    position = i;
  }
}

bool ExpandRunLengthRow(std::span<const uint8_t> data, std::vector<uint8_t>& row, size_t width) {
  // Starts all white, so data that end early without breaking a group leave the rest of the row
  // white.
  row.assign(width, 0);
  size_t at = 0;
  for (size_t i = 0; i < data.size();) {
    const int n = static_cast<int8_t>(data[i++]);
    if (n == -128) continue;
    if (n >= 0) {
      const size_t count = static_cast<size_t>(n) + 1;
      if (i + count > data.size() || at + count > width) return false;
      std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(i), count,
                  row.begin() + static_cast<std::ptrdiff_t>(at));
      i += count;
      at += count;
    } else {
      // Undoes the packer's 257 - run: 0xFE is -2, giving 3 copies.
      const size_t count = static_cast<size_t>(1 - n);
      if (i >= data.size() || at + count > width) return false;
      std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(at), count, data[i++]);
      at += count;
    }
  }
  return true;
}

// Empty data leave the seed as it is and succeed. Groups are applied as they are read, so after a
// false result the seed may already be partly changed.
bool ApplyDeltaRow(std::span<const uint8_t> data, std::span<uint8_t> seed) {
  size_t position = 0;
  for (size_t i = 0; i < data.size();) {
    const uint8_t command = data[i++];
    const size_t count = static_cast<size_t>(command >> 5) + 1;
    size_t offset = command & 31u;
    if (offset == 31) {
      uint8_t more = 0;
      do {
        if (i >= data.size()) return false;
        more = data[i++];
        offset += more;
      } while (more == 255);
    }
    position += offset;
    // Checked after the offset is added, so both the replacement bytes and their destination are
    // known to fit before the copy.
    if (i + count > data.size() || position + count > seed.size()) return false;
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(i), count,
                seed.begin() + static_cast<std::ptrdiff_t>(position));
    i += count;
    position += count;
  }
  return true;
}

}  // namespace tv::pcl
