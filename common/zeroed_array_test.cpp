/*
 * Runs the same steps on each size: zeroed at the start, filled, copied, cleared, moved and
 * reassigned.
 */
#include "common/zeroed_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

namespace {

// Both kinds of storage: from calloc, and an anonymous mapping.
constexpr size_t kCounts[] = {1, 1000, tv::ZeroedBytes::kMappedFrom / 4 + 1, 300000};

bool AllZero(const tv::ZeroedArray<uint32_t>& a) {
  for (uint32_t v : a) {
    if (v != 0) return false;
  }
  return true;
}

TEST(ZeroedArray, StartsAndClearsToZerosAndCopiesWhole) {
  for (size_t count : kCounts) {
    tv::ZeroedArray<uint32_t> a(count);
    ASSERT_EQ(a.size(), count);
    EXPECT_TRUE(AllZero(a)) << count;
    // Filling with 1 to count makes the last entry equal count, which later shows that the copy is
    // complete.
    std::iota(a.begin(), a.end(), 1u);

    tv::ZeroedArray<uint32_t> copy = a;
    a.Clear();
    EXPECT_TRUE(AllZero(a)) << count;
    a[count - 1] = 7;  // still usable after the clear
    EXPECT_EQ(a[count - 1], 7u);
    EXPECT_EQ(copy[0], 1u);
    EXPECT_EQ(copy[count - 1], static_cast<uint32_t>(count));

    tv::ZeroedArray<uint32_t> moved = std::move(copy);
    EXPECT_EQ(moved[count - 1], static_cast<uint32_t>(count));
    // For 16385 entries this goes from 65540 bytes, a mapping, to 8193 entries in 32772 bytes,
    // which calloc supplies.
    moved.Assign(count / 2 + 1);
    EXPECT_EQ(moved.size(), count / 2 + 1);
    EXPECT_TRUE(AllZero(moved)) << count;
  }
}

}  // namespace
