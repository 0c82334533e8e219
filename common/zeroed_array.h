// ZeroedArray<T>: a fixed number of entries that start as all-zero bytes,
// for the large tables keyed by glyph. A table of a font of 40000 glyphs
// spans many memory pages of which a document touches few: the storage of
// a large table comes straight from the system as pages of zeros, mapped
// only when first touched, so neither making nor clearing it writes the
// whole table. T must be a type whose all-zero bytes are its empty value.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace tv {

// The storage: `bytes` of zeros. Large blocks are anonymous mappings
// (cleared by giving their pages back), small ones come from calloc.
class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  explicit ZeroedBytes(size_t bytes);
  ~ZeroedBytes() { Release(); }
  ZeroedBytes(const ZeroedBytes& other);
  ZeroedBytes& operator=(const ZeroedBytes& other);
  ZeroedBytes(ZeroedBytes&& other) noexcept { Swap(other); }
  ZeroedBytes& operator=(ZeroedBytes&& other) noexcept {
    ZeroedBytes moved(std::move(other));
    Swap(moved);
    return *this;
  }

  void* data() const { return data_; }
  size_t size() const { return bytes_; }
  // Every byte zero again.
  void Clear();

  // From this size on a block is an anonymous mapping.
  static constexpr size_t kMappedFrom = size_t{64} << 10;

 private:
  void Release();
  void Swap(ZeroedBytes& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(bytes_, other.bytes_);
    std::swap(mapped_, other.mapped_);
  }

  void* data_ = nullptr;
  size_t bytes_ = 0;
  bool mapped_ = false;
};

template <class T>
class ZeroedArray {
  static_assert(std::is_trivially_copyable_v<T>, "the entries are copied and cleared as bytes");

 public:
  ZeroedArray() = default;
  explicit ZeroedArray(size_t count) : bytes_(count * sizeof(T)), count_(count) {}

  // `count` entries, all zero (what was there before is gone).
  void Assign(size_t count) { *this = ZeroedArray(count); }
  // Every entry zero again.
  void Clear() { bytes_.Clear(); }

  size_t size() const { return count_; }
  T* data() { return static_cast<T*>(bytes_.data()); }
  const T* data() const { return static_cast<const T*>(bytes_.data()); }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  T* begin() { return data(); }
  T* end() { return data() + count_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + count_; }

 private:
  ZeroedBytes bytes_;
  size_t count_ = 0;
};

}  // namespace tv
