// Test support for the decoders: a text decoded to its end, each
// character as its code point and each invalid sequence as -length.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/unicode/utf8.h"

namespace tv::unicode::testing {

inline const uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

// `decode_at_end` is DecodeUtf8AtEnd, DecodeGb18030AtEnd, ...
template <typename DecodeAtEnd>
std::vector<long> DecodeAll(const std::string& text, DecodeAtEnd decode_at_end) {
  std::vector<long> out;
  const uint8_t* p = Bytes(text);
  const uint8_t* end = p + text.size();
  while (p < end) {
    const Decoded d = decode_at_end(p, end);
    EXPECT_GT(d.length, 0);
    if (d.length == 0) break;
    out.push_back(d.valid ? static_cast<long>(d.code) : -static_cast<long>(d.length));
    p += d.length;
  }
  return out;
}

}  // namespace tv::unicode::testing
