// What building the Unicode tables from the C library's iconv at start-up
// would cost, beside the generated tables that the program carries
// (common/unicode/unicode_tables.cpp), and where the two disagree.
//
//   unicode_tables_bench [--runs R] [--font UNICODE_FONT_FILE]
//
// Builds, R times (default 7), the GB18030 two-byte and four-byte BMP
// tables and the Unicode-to-GB2312 table with iconv, one conversion per
// code, and prints the median time; then the codes whose characters
// differ between iconv and the generated tables. With --font, the memory
// of the tables keyed by glyph for that Unicode font file beside a font
// file in GB2312 order.
#include <fcntl.h>
#include <iconv.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/font_format/unicode_font.h"
#include "common/unicode/gb18030.h"
#include "common/unicode/gb2312.h"
#include "tolvane/printer/resident_map.h"
#include "tolvane/text/glyph_map.h"

namespace {

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One conversion of `in` with an iconv descriptor; false when it fails.
bool Convert(iconv_t cd, const char* in, size_t in_size, char* out, size_t& out_size) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* inp = const_cast<char*>(in);
  char* outp = out;
  size_t left = out_size;
  if (iconv(cd, &inp, &in_size, &outp, &left) == static_cast<size_t>(-1)) return false;
  out_size = out_size - left;
  return true;
}

char32_t Utf32(const char* p, size_t n) {
  if (n != 4) return 0;
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  return static_cast<char32_t>(b[0]) | b[1] << 8 | b[2] << 16 | static_cast<char32_t>(b[3]) << 24;
}

struct Built {
  std::vector<char32_t> two_byte;   // 126 x 190
  std::vector<char32_t> four_byte;  // 39420
  std::vector<uint16_t> to_gb2312;  // 65536
};

Built BuildWithIconv() {
  Built b;
  iconv_t from = iconv_open("UTF-32LE", "GB18030");
  iconv_t to = iconv_open("GB2312", "UTF-32LE");
  if (from == reinterpret_cast<iconv_t>(-1) || to == reinterpret_cast<iconv_t>(-1)) {
    std::perror("iconv_open");
    std::exit(1);
  }
  char out[16];
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      size_t n = sizeof out;
      b.two_byte.push_back(Convert(from, in, 2, out, n) ? Utf32(out, n) : 0);
    }
  }
  for (uint32_t index = 0; index < tv::unicode::kGb18030FourByteBmpCodes; ++index) {
    std::string in;
    tv::unicode::AppendGb18030FourByte(index, in);
    size_t n = sizeof out;
    b.four_byte.push_back(Convert(from, in.data(), 4, out, n) ? Utf32(out, n) : 0);
  }
  for (uint32_t code = 0; code < 0x10000; ++code) {
    const char in[4] = {static_cast<char>(code & 0xFF), static_cast<char>(code >> 8), 0, 0};
    size_t n = sizeof out;
    uint16_t gb = 0;
    if (code >= 0x80 && Convert(to, in, 4, out, n) && n == 2) {
      gb = static_cast<uint16_t>(static_cast<uint8_t>(out[0]) << 8 | static_cast<uint8_t>(out[1]));
    }
    b.to_gb2312.push_back(gb);
  }
  iconv_close(from);
  iconv_close(to);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  const char* font = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--font") == 0) font = argv[i + 1];
  }
  if (font != nullptr) {
    const int fd = open(font, O_RDONLY | O_CLOEXEC);
    auto index = tv::font_format::UnicodeFontIndex::Read(fd);
    if (fd < 0 || !index) {
      std::fprintf(stderr, "%s: not a Unicode font file\n", font);
      return 1;
    }
    close(fd);
    tv::tolvane::UnicodeGlyphMap glyphs(index->code_points());
    const size_t map_empty = glyphs.MemoryBytes();
    for (char32_t c : index->code_points()) glyphs.Find(c);  // the most a document can use
    // Per glyph key: the resident map's slot, the pending count, the slot
    // cache's page mark, the reader's page-local reference, the
    // farthest-next-use record's start and cursor. The tables are sized
    // for every glyph of the font but keys are given in the order the
    // document meets its glyphs, so a document touches only the first
    // entries: as many as it has distinct glyphs.
    const size_t per_key = sizeof(tv::tolvane::FontSlot) + 4 + 4 + 2 + 8;
    const size_t keys = index->glyph_count();
    const size_t gb_keys = 8178;
    std::printf(
        "glyph-keyed tables, %zu glyphs: %zu bytes per key, %.0f KB of address space "
        "(GB2312 order, 8178 keys: %.0f KB);\n  touched: %zu bytes per distinct glyph "
        "of the document (1000 glyphs: %.0f KB)\n",
        keys, per_key, static_cast<double>(per_key * keys) / 1024,
        static_cast<double>(per_key * gb_keys) / 1024, per_key,
        static_cast<double>(per_key * 1000) / 1024);
    std::printf(
        "  code point map %.1f KB at the start, %.0f KB with every glyph of the font "
        "looked up; the font's code point table %.0f KB (in the mapped file)\n",
        static_cast<double>(map_empty) / 1024, static_cast<double>(glyphs.MemoryBytes()) / 1024,
        static_cast<double>(keys * 4) / 1024);
  }
  std::vector<double> times;
  Built b;
  for (int r = 0; r < std::max(runs, 1); ++r) {
    const double start = Now();
    b = BuildWithIconv();
    times.push_back(Now() - start);
  }
  std::sort(times.begin(), times.end());
  std::printf("tables from iconv at start-up: median %.2f ms of %zu runs (generated tables: 0)\n",
              times[times.size() / 2] * 1e3, times.size());

  int two = 0, four = 0, gb = 0;
  std::string first_two, first_gb;
  size_t at = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const uint8_t in[2] = {static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)};
      const char32_t ours = tv::unicode::DecodeGb18030AtEnd(in, in + 2).code;
      if (ours != b.two_byte[at]) {
        ++two;
        if (first_two.size() < 60) {
          char text[32];
          std::snprintf(text, sizeof text, " %02X%02X:%04X/%04X", lead, trail,
                        static_cast<unsigned>(ours), static_cast<unsigned>(b.two_byte[at]));
          first_two += text;
        }
      }
      ++at;
    }
  }
  for (uint32_t index = 0; index < tv::unicode::kGb18030FourByteBmpCodes; ++index) {
    std::string bytes;
    tv::unicode::AppendGb18030FourByte(index, bytes);
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    const tv::unicode::Decoded d = tv::unicode::DecodeGb18030AtEnd(in, in + 4);
    if ((d.valid ? d.code : 0) != b.four_byte[index]) ++four;
  }
  for (uint32_t code = 0x80; code < 0x10000; ++code) {
    if (tv::unicode::UnicodeToGb2312(code) != b.to_gb2312[code]) {
      ++gb;
      if (first_gb.size() < 60) {
        char text[32];
        std::snprintf(text, sizeof text, " U+%04X:%04X/%04X", code,
                      tv::unicode::UnicodeToGb2312(code), b.to_gb2312[code]);
        first_gb += text;
      }
    }
  }
  std::printf("GB18030 two-byte codes that differ (ours/iconv): %d%s\n", two, first_two.c_str());
  std::printf("GB18030 four-byte BMP codes that differ: %d\n", four);
  std::printf("code points whose GB2312 code differs (ours/iconv): %d%s\n", gb, first_gb.c_str());
  return 0;
}
