#include "common/pcl/glyph_compression.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace tv::pcl {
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

// Rows of at most 64 dots as words, the leftmost dot in the top bit and the
// padding cleared: rows compare as words and runs are counted with
// leading-zero counts.
class NarrowRows {
 public:
  NarrowRows(std::span<const uint8_t> rows, int width)
      : rows_(rows),
        row_bytes_(RowBytes(width)),
        mask_(width == 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> width)) {}

  uint64_t Row(size_t y) const {
    const uint8_t* row = rows_.data() + y * row_bytes_;
    uint64_t bits = 0;
    if (y * row_bytes_ + 8 <= rows_.size()) {
      std::memcpy(&bits, row, 8);  // one load; the bytes past the row are masked off
      if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap64(bits);
    } else {
      for (size_t i = 0; i < row_bytes_; ++i) bits |= uint64_t{row[i]} << (56 - 8 * i);
    }
    return bits & mask_;
  }
  // The dots of a row: its first `width` bits.
  uint64_t mask() const { return mask_; }

 private:
  std::span<const uint8_t> rows_;
  size_t row_bytes_;
  uint64_t mask_;
};

// Writes the runs of a row of `width` <= 64 dots at `at` (room for width + 1
// bytes); returns the end. Every set bit of `changes` is a dot whose colour
// differs from the one before it (white before the first): the runs are
// the distances between them.
uint8_t* NarrowRowRuns(uint64_t bits, int width, uint64_t mask, uint8_t* at) {
  uint64_t changes = (bits ^ (bits >> 1)) & mask;
  int last = 0;
  while (changes != 0) {
    const int x = std::countl_zero(changes);
    *at++ = static_cast<uint8_t>(x - last);
    last = x;
    changes ^= uint64_t{1} << (63 - x);
  }
  *at++ = static_cast<uint8_t>(width - last);
  return at;
}

std::optional<size_t> CompressNarrowRows(std::span<const uint8_t> rows, int width,
                                         std::span<uint8_t> out) {
  const NarrowRows words(rows, width);
  const size_t height = rows.size() / RowBytes(width);
  // A row takes at most its repeat count and width + 1 runs.
  const size_t most = static_cast<size_t>(width) + 2;
  std::array<uint8_t, 66> spill;
  size_t n = 0;
  uint64_t row = height > 0 ? words.Row(0) : 0;
  for (size_t y = 0; y < height;) {
    // The rows equal to this one after it; the first other row is the next.
    size_t repeats = 0;
    uint64_t next = 0;
    while (y + 1 + repeats < height) {
      next = words.Row(y + 1 + repeats);
      if (next != row || repeats == 255) break;
      ++repeats;
    }
    if (out.size() - n >= most) {
      out[n] = static_cast<uint8_t>(repeats);
      n = static_cast<size_t>(NarrowRowRuns(row, width, words.mask(), out.data() + n + 1) -
                              out.data());
    } else {
      // Near the end of the room: the row is encoded aside and copied if
      // it fits.
      spill[0] = static_cast<uint8_t>(repeats);
      const size_t k = static_cast<size_t>(
          NarrowRowRuns(row, width, words.mask(), spill.data() + 1) - spill.data());
      if (k > out.size() - n) return std::nullopt;
      std::memcpy(out.data() + n, spill.data(), k);
      n += k;
    }
    y += 1 + repeats;
    row = next;
  }
  return n;
}

}  // namespace

std::optional<size_t> CompressRows(std::span<const uint8_t> rows, int width,
                                   std::span<uint8_t> out) {
  if (width <= 0) return std::nullopt;
  if (width <= 64) return CompressNarrowRows(rows, width, out);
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
    WideRowRuns(row, width, w);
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

bool CompressedRowsFit(std::span<const uint8_t> data, int width, int height) {
  if (width <= 0 || height < 0) return false;
  size_t at = 0;
  for (int y = 0; y < height;) {
    if (at >= data.size()) return false;
    const int repeats = data[at++];
    if (y + 1 + repeats > height) return false;
    for (int x = 0; x < width;) {
      if (at >= data.size()) return false;
      const int n = data[at++];
      if (x + n > width) return false;
      x += n;
    }
    y += 1 + repeats;
  }
  return at == data.size();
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

}  // namespace tv::pcl
