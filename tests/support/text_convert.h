// Text converted from one charset to another with the C library's iconv,
// for tests that write or read documents in several encodings.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>

namespace tv::test {

// `text` in charset `from` as charset `to`; nothing when it does not
// convert (or iconv lacks one of them).
inline std::optional<std::string> ConvertText(std::string text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(text.size() * 4 + 4, '\0');
  char* src = text.data();
  size_t src_left = text.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  const size_t done = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace tv::test
