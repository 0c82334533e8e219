#include "common/pcl/glyph_compression.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pcl {
namespace {

size_t RowBytes(int width) { return (static_cast<size_t>(width) + 7) / 8; }

bool Dot(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Rows equal in their first `width` dots.
bool SameRow(const uint8_t* a, const uint8_t* b, int width) {
  const size_t whole = static_cast<size_t>(width) / 8;
  if (std::memcmp(a, b, whole) != 0) return false;
  const int rest = width % 8;
  if (rest == 0) return true;
  const uint8_t mask = static_cast<uint8_t>(0xFF00 >> rest);
  return ((a[whole] ^ b[whole]) & mask) == 0;
}

// Appends bytes to a fixed span; remembers when one did not fit.
class Writer {
 public:
  explicit Writer(std::span<uint8_t> out) : out_(out) {}
  void Put(uint8_t b) {
    if (size_ < out_.size()) {
      out_[size_++] = b;
    } else {
      full_ = true;
    }
  }
  // A run of `n` dots of one colour: 255, 0, 255, 0, ..., the rest.
  void Run(int n) {
    while (n > 255) {
      Put(255);
      Put(0);
      n -= 255;
    }
    Put(static_cast<uint8_t>(n));
  }
  bool full() const { return full_; }
  size_t size() const { return size_; }

 private:
  std::span<uint8_t> out_;
  size_t size_ = 0;
  bool full_ = false;
};

// The runs of a row of at most 64 dots, found a word at a time.
void NarrowRowRuns(const uint8_t* row, int width, Writer& w) {
  uint64_t bits = 0;
  const size_t bytes = RowBytes(width);
  for (size_t i = 0; i < bytes; ++i) bits |= static_cast<uint64_t>(row[i]) << (56 - 8 * i);
  if (width < 64) bits &= ~(~uint64_t{0} >> width);
  int left = width;
  bool black = false;
  while (left > 0) {
    const int n = std::min(black ? std::countl_one(bits) : std::countl_zero(bits), left);
    w.Run(n);
    left -= n;
    if (n < 64) bits <<= n;
    black = !black;
  }
}

void WideRowRuns(const uint8_t* row, int width, Writer& w) {
  int x = 0;
  bool black = false;
  while (x < width) {
    int end = x;
    while (end < width && Dot(row, end) == black) ++end;
    w.Run(end - x);
    x = end;
    black = !black;
  }
}

}  // namespace

std::optional<size_t> CompressRows(std::span<const uint8_t> rows, int width,
                                   std::span<uint8_t> out) {
  if (width <= 0) return std::nullopt;
  const size_t row_bytes = RowBytes(width);
  const size_t height = rows.size() / row_bytes;
  Writer w(out);
  for (size_t y = 0; y < height && !w.full();) {
    const uint8_t* row = rows.data() + y * row_bytes;
    size_t repeats = 0;
    while (repeats < 255 && y + 1 + repeats < height &&
           SameRow(row, row + (1 + repeats) * row_bytes, width)) {
      ++repeats;
    }
    w.Put(static_cast<uint8_t>(repeats));
    if (width <= 64) {
      NarrowRowRuns(row, width, w);
    } else {
      WideRowRuns(row, width, w);
    }
    y += 1 + repeats;
  }
  if (w.full()) return std::nullopt;
  return w.size();
}

std::optional<std::vector<uint8_t>> ExpandRows(std::span<const uint8_t> data, int width,
                                               int height) {
  if (width <= 0 || height < 0) return std::nullopt;
  const size_t row_bytes = RowBytes(width);
  std::vector<uint8_t> rows(row_bytes * static_cast<size_t>(height), 0);
  size_t at = 0;
  int y = 0;
  while (y < height) {
    if (at >= data.size()) return std::nullopt;
    const int repeats = data[at++];
    if (y + 1 + repeats > height) return std::nullopt;
    uint8_t* row = rows.data() + static_cast<size_t>(y) * row_bytes;
    int x = 0;
    bool black = false;
    while (x < width) {
      if (at >= data.size()) return std::nullopt;
      const int n = data[at++];
      if (x + n > width) return std::nullopt;
      if (black) {
        for (int k = x; k < x + n; ++k) row[k >> 3] |= static_cast<uint8_t>(0x80 >> (k & 7));
      }
      x += n;
      black = !black;
    }
    for (int r = 1; r <= repeats; ++r) std::memcpy(row + r * row_bytes, row, row_bytes);
    y += 1 + repeats;
  }
  if (at != data.size()) return std::nullopt;
  return rows;
}

CharacterData SmallerCharacterData(std::span<const uint8_t> bitmap, int width,
                                   std::span<uint8_t> scratch) {
  if (!bitmap.empty()) {
    const std::span<uint8_t> room = scratch.first(std::min(scratch.size(), bitmap.size() - 1));
    if (const auto n = CompressRows(bitmap, width, room)) {
      return {kCompressedClass, std::span<const uint8_t>(room.data(), *n)};
    }
  }
  return {kUncompressedClass, bitmap};
}

}  // namespace pcl
