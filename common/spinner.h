// A spinner for a status line: a short sequence of characters shown one
// after another, one step per unit of work, wrapping at the end. Each
// program gives its own character order.
#pragma once

#include <cstddef>
#include <string_view>

namespace tv {

class Spinner {
 public:
  // `order`: the characters in turn (a literal, not empty); the first is
  // shown first.
  explicit constexpr Spinner(std::string_view order) : order_(order) {}

  char Current() const { return order_[index_]; }
  // One step on; the last character is followed by the first.
  void Advance() { index_ = (index_ + 1) % order_.size(); }
  void Reset() { index_ = 0; }
  size_t index() const { return index_; }

 private:
  std::string_view order_;
  size_t index_ = 0;
};

}  // namespace tv
