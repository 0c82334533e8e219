/*
 * Holds a zero-filled block that comes from mmap or calloc depending on its size; mapped_ records
 * which, and both clearing and releasing depend on it.
 */
#include "common/zeroed_array.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace tv {

ZeroedBytes::ZeroedBytes(size_t bytes) : bytes_(bytes) {
  if (bytes == 0) return;
  if (bytes >= kMappedFrom) {
    void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A refused mapping falls through to calloc with mapped_ still false, so Release will use
    // free.
    if (map != MAP_FAILED) {
      data_ = map;
      mapped_ = true;
      return;
    }
  }
  data_ = std::calloc(bytes, 1);
  if (data_ == nullptr) throw std::bad_alloc();
}

ZeroedBytes::ZeroedBytes(const ZeroedBytes& other) : ZeroedBytes(other.bytes_) {
  if (bytes_ > 0) std::memcpy(data_, other.data_, bytes_);
}

ZeroedBytes& ZeroedBytes::operator=(const ZeroedBytes& other) {
  if (this != &other) {
    // Copying before swapping means that a failed allocation leaves the target as it was; the old
    // block goes with the temporary.
    ZeroedBytes copy(other);
    Swap(copy);
  }
  return *this;
}

void ZeroedBytes::Clear() {
  if (bytes_ == 0) return;
  // The pages of a private anonymous mapping given back read as zeros
  // again, and cost nothing until touched.
  if (mapped_ && madvise(data_, bytes_, MADV_DONTNEED) == 0) return;
  std::memset(data_, 0, bytes_);
}

void ZeroedBytes::Release() {
  if (data_ == nullptr) return;
  if (mapped_) {
    munmap(data_, bytes_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  bytes_ = 0;
  mapped_ = false;
}

}  // namespace tv
