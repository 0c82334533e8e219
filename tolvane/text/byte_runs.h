// Word-at-a-time tests for the readers' fast paths: how many of the next
// eight input bytes are printable ASCII, which a line takes as they are,
// and how many whole 8-bit GB2312 characters they begin with.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace tv::tolvane {

// The eight bytes at p, the first in the lowest byte of the value.
inline uint64_t LoadBytes8(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// The number of leading bytes of `w` (LoadBytes8) in 0x20..0x7F; with
// kStopAtTilde in 0x20..0x7D, so that a run also stops at "~" (and at DEL,
// which the caller then takes on its own).
//
// Per byte, bit 7 of b + 0x60 is set for b >= 0x20 and bit 7 of b + 0x02
// for b >= 0x7E, as long as bit 7 of b is clear. A byte with bit 7 set
// fails by that bit; what its sums carry into the bytes above it does not
// matter, since the count stops at it.
template <bool kStopAtTilde>
inline int PrintableRun(uint64_t w) {
  constexpr uint64_t kHigh = 0x8080808080808080;
  uint64_t printable = (w + 0x6060606060606060) & ~w & kHigh;
  if constexpr (kStopAtTilde) printable &= ~(w + 0x0202020202020202);
  const uint64_t stops = ~printable & kHigh;
  return stops == 0 ? 8 : std::countr_zero(stops) >> 3;
}

// The number (0..4) of leading GB2312 characters in 8-bit form in the
// eight bytes of `w` (LoadBytes8): pairs of a first byte 0xA1..0xF7 and a
// second byte 0xA1..0xFE. With the top bit of each byte flipped (x), a
// byte is bad where it is below 0x21 or, for a first byte, above 0x77, for
// a second above 0x7E: the usual test for a byte below a bound (borrows
// only reach bytes above one that is below) and one for a byte above a
// bound (sums only carry out of bytes that are above).
inline int LeadingGbCharacters(uint64_t w) {
  constexpr uint64_t kHigh = 0x8080808080808080;
  const uint64_t x = w ^ kHigh;
  const uint64_t below = (x - 0x2121212121212121) & ~x;
  const uint64_t above = (x + 0x0108010801080108) | x;
  return std::countr_zero((below | above) & kHigh) >> 4;
}

}  // namespace tv::tolvane
