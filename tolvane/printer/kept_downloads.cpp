/*
 * Keeps byte strings by key in a ring, and tells whole copies from overwritten ones by a running
 * count of bytes written.
 */
#include "tolvane/printer/kept_downloads.h"

#include <cstring>

namespace tv::tolvane {

void KeptDownloads::Reset(size_t glyphs) {
  where_.Assign(glyphs);
  head_ = 0;
}

void KeptDownloads::Clear() {
  where_.Clear();
  // An old start left in where_ would pass for whole again once the restarted count moved beyond
  // it.
  head_ = 0;
}

std::optional<std::string_view> KeptDownloads::Find(GlyphKey key) const {
  if (key >= where_.size() || where_[key] == 0) return std::nullopt;
  const uint64_t start = where_[key] - 1;
  // With 40 bytes and 12-byte copies, the fourth brings head_ to 52: start 0 is gone, start 12
  // still whole.
  if (head_ - start > capacity_) return std::nullopt;  // written over
  const char* at = ring_.data() + start % capacity_;
  uint16_t size;
  // The length may lie at an odd address.
  std::memcpy(&size, at, sizeof size);
  return std::string_view(at + kHeader, size);
}

void KeptDownloads::Keep(GlyphKey key, std::string_view data) {
  const size_t bytes = kHeader + data.size();
  if (key >= where_.size() || bytes > capacity_ || data.size() > UINT16_MAX) return;
  if (ring_.empty()) ring_.resize(capacity_);
  // A copy that would run past the end starts the next round instead.
  const size_t offset = head_ % capacity_;
  // The skipped tail counts as written, which keeps head_ % capacity_ the write offset.
  if (offset + bytes > capacity_) head_ += capacity_ - offset;
  char* at = ring_.data() + head_ % capacity_;
  const uint16_t size = static_cast<uint16_t>(data.size());
  std::memcpy(at, &size, sizeof size);
  std::memcpy(at + kHeader, data.data(), data.size());
  where_[key] = head_ + 1;
  head_ += bytes;
}

}  // namespace tv::tolvane
