// Converts two PSF1 console fonts with a Unicode table (8 x 16 and 8 x 14
// dot cells) into the C++ source of the browser's text cells: 256
// characters each, in the order of the PC character set (code page 437), so
// that the browser draws every byte as a PC video adapter would.
//
// Usage: psf2cells FONT16.psf.gz FONT14.psf.gz OUTPUT.cpp

#include <iconv.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The pictures that the PC character set shows for the codes 0x00..0x1F and
// 0x7F, which a converter for text would treat as control codes.
constexpr std::array<char32_t, 32> kLowPictures = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char32_t kHouse = 0x2302;  // 0x7F

// Glyph g takes the `height` bytes from g * height in `glyphs`, one byte per dot row, so a cell is
// always 8 dots wide. The map's values are such glyph numbers and can reach 511 in a 512-glyph
// font, although the tables written out hold only 256 cells.
struct PsfFont {
  int height = 0;
  std::vector<uint8_t> glyphs;            // 256 (or 512) x height bytes
  std::map<char32_t, int> glyph_of_char;  // first glyph that shows each character
};

// Unpacks the whole file into memory, since the parser needs random access and the unpacked size
// isn't known beforehand. zlib also passes a file without a gzip header through unchanged, so a
// plain PSF file works too.
std::optional<std::vector<uint8_t>> ReadGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::vector<uint8_t> data;
  std::array<uint8_t, 65536> chunk;
  int n;
  while ((n = gzread(file, chunk.data(), chunk.size())) > 0) {
    data.insert(data.end(), chunk.begin(), chunk.begin() + n);
  }
  // gzread returns 0 at the end of the data and a negative number on an error. The loop stops on
  // both, so the last result has to be kept to tell them apart; bytes gathered before an error are
  // thrown away.
  bool ok = n == 0;
  gzclose(file);
  if (!ok) return std::nullopt;
  return data;
}

// PSF1: magic 0x36 0x04, mode (bit 0: 512 glyphs, bit 1: Unicode table),
// cell height; the glyphs, one byte per row; then for each glyph its
// characters as 16-bit little-endian values up to 0xFFFF (0xFFFE starts
// sequences, which are skipped).
std::optional<PsfFont> ParsePsf1(const std::vector<uint8_t>& data, std::string* error) {
  // The size test comes first so that neither the magic bytes nor the mode and height read below
  // can lie past the end of a short file.
  if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) {
    *error = "not a PSF1 font";
    return std::nullopt;
  }
  PsfFont font;
  int mode = data[2];
  font.height = data[3];
  int count = (mode & 1) ? 512 : 256;
  // For 256 glyphs of 16 rows this is 4096 bytes, which puts the Unicode table at offset 4100;
  // with 512 glyphs it starts at 8196.
  size_t glyph_bytes = static_cast<size_t>(count) * font.height;
  if (font.height == 0 || data.size() < 4 + glyph_bytes) {
    *error = "truncated glyphs";
    return std::nullopt;
  }
  if ((mode & 2) == 0) {
    *error = "no Unicode table";
    return std::nullopt;
  }
  font.glyphs.assign(data.begin() + 4, data.begin() + 4 + glyph_bytes);
  size_t pos = 4 + glyph_bytes;
  // The table has no index: a glyph's entry is found only by reading those before it. Each entry
  // runs up to its 0xFFFF, and a glyph without characters still has that terminator, so `glyph`
  // and `pos` stay in step.
  for (int glyph = 0; glyph < count; ++glyph) {
    bool in_sequence = false;
    while (true) {
      // Every glyph must have its terminator, so data that ends before the last one fails the
      // whole font rather than giving a partial map.
      if (pos + 2 > data.size()) {
        *error = "truncated Unicode table";
        return std::nullopt;
      }
      char32_t value = data[pos] | (data[pos + 1] << 8);
      pos += 2;
      if (value == 0xFFFF) break;
      // The flag stays set until the glyph's 0xFFFF, so all values after the first 0xFFFE are
      // passed over. They form combinations, and mapping their parts singly would tie a lone
      // character to the picture of a combined one.
      if (value == 0xFFFE) {
        in_sequence = true;
        continue;
      }
      // emplace leaves an existing key alone, which is what makes the lowest-numbered glyph win
      // when several list the same character.
      if (!in_sequence) font.glyph_of_char.emplace(value, glyph);
    }
  }
  return font;
}

// The Unicode character of each byte of code page 437.
std::optional<std::array<char32_t, 256>> Cp437Characters() {
  std::array<char32_t, 256> chars{};
  for (int i = 0; i < 32; ++i) chars[i] = kLowPictures[i];
  chars[0x7F] = kHouse;
  // Naming the byte order keeps iconv from putting a byte order mark before the character, so each
  // result is exactly four bytes.
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  for (int code = 0x20; code < 0x100; ++code) {
    if (code == 0x7F) continue;
    char in = static_cast<char>(code);
    uint8_t out[4];
    // iconv moves these pointers and lowers the counts as it converts, so they are set afresh for
    // each code.
    char* in_ptr = &in;
    char* out_ptr = reinterpret_cast<char*>(out);
    size_t in_left = 1, out_left = 4;
    // Besides a refused byte, a result that doesn't fill all four bytes counts as failure, because
    // the assembly below reads every one of them.
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) ||
        out_left != 0) {
      iconv_close(cd);
      return std::nullopt;
    }
    // Putting the value together byte by byte gives the same result on any host. For example, 0x80
    // converts to C7 00 00 00, which becomes 0x00C7. The last byte is widened before its shift so
    // that it can't run into the sign bit of an int.
    chars[code] = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
  }
  iconv_close(cd);
  return chars;
}

// The cells of one font in PC order; a character the font lacks is left
// blank and its code added to `missing`.
std::vector<uint8_t> PcOrderCells(const PsfFont& font, const std::array<char32_t, 256>& chars,
                                  std::vector<int>* missing) {
  std::vector<uint8_t> cells(256 * font.height, 0);
  // Code 0 is skipped: its cell stays blank from the zero fill and isn't reported as missing.
  for (int code = 1; code < 256; ++code) {
    auto it = font.glyph_of_char.find(chars[code]);
    if (it == font.glyph_of_char.end()) {
      missing->push_back(code);
      continue;
    }
    for (int row = 0; row < font.height; ++row) {
      // The move is from the font's glyph order to PC order. With 16 rows, code 0x41 fills bytes
      // 1040 to 1055, whatever the number of the glyph that shows it.
      cells[code * font.height + row] = font.glyphs[it->second * font.height + row];
    }
  }
  return cells;
}

// Writes one array definition, headed by a comment that lists the blank codes. `cells` must hold
// 256 * height bytes.
void WriteTable(std::FILE* out, const char* name, const std::vector<uint8_t>& cells, int height,
                const std::vector<int>& missing) {
  std::fprintf(out, "// Blank for want of a glyph in the console font:");
  for (size_t i = 0; i < missing.size(); ++i) {
    // Each group of twelve codes opens a new comment line, the first included, so the list never
    // runs out of its comment. The newline before the array definition ends the last of these
    // lines.
    std::fprintf(out, "%s 0x%02X", i % 12 == 0 ? "\n//  " : "", missing[i]);
  }
  std::fprintf(out, "\nconst uint8_t %s[256 * %d] = {\n", name, height);
  for (int code = 0; code < 256; ++code) {
    std::fprintf(out, "    ");
    for (int row = 0; row < height; ++row) {
      std::fprintf(out, "0x%02X,", cells[code * height + row]);
    }
    std::fprintf(out, "  // 0x%02X\n", code);
  }
  std::fprintf(out, "};\n\n");
}

// Ends with the namespace left open; main closes it after the two tables.
const char kPreamble[] =
    "// Generated by tools/psf2cells from Lat15-VGA16.psf.gz and Lat15-VGA14.psf.gz of\n"
    "// Debian's console-setup-linux package (in /usr/share/consolefonts); do not\n"
    "// edit. Regenerate with: psf2cells FONT16 FONT14 common/cell_font/cell_font.cpp\n"
    "//\n"
    "// The package's copyright files call its console fonts public domain; their\n"
    "// VGA typeface goes back to u_vga16.bdf, which carries this notice:\n"
    "//\n"
    "// Copyright (C) 2000, 2001 by Dmitry Bolkhovityanov.  All Rights Reserved.\n"
    "//\n"
    "// Permission is hereby granted, free of charge, to any person obtaining a copy\n"
    "// of this software and associated documentation files (the \"Software\"), to deal\n"
    "// in the Software without restriction, including without limitation the rights\n"
    "// to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\n"
    "// copies of the Software, and to permit persons to whom the Software is fur-\n"
    "// nished to do so, subject to the following conditions:\n"
    "//\n"
    "// The above copyright notice and this permission notice shall be included in\n"
    "// all copies or substantial portions of the Software.\n"
    "//\n"
    "// THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR\n"
    "// IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FIT-\n"
    "// NESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT.  IN NO EVENT SHALL THE\n"
    "// XFREE86 PROJECT BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER\n"
    "// IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CON-\n"
    "// NECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.\n"
    "//\n"
    "// Except as contained in this notice, the name of Dmitry Bolkhovityanov\n"
    "// shall not be used in advertising or otherwise to promote the sale, use\n"
    "// or other dealings in this Software without prior written authorization\n"
    "// from the Dmitry Bolkhovityanov.\n"
    "\n"
    "// clang-format off\n"
    "#include \"common/cell_font/cell_font.h\"\n"
    "\n"
    "namespace tv::cell_font {\n"
    "\n";

}  // namespace

// Both fonts are read, checked and rearranged before the output is opened, so a bad input leaves
// an existing output file as it was. Returns 2 for wrong usage and 1 for any other failure.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: psf2cells FONT16.psf.gz FONT14.psf.gz OUTPUT.cpp\n");
    return 2;
  }
  auto chars = Cp437Characters();
  if (!chars) {
    std::fprintf(stderr, "psf2cells: no CP437 conversion in iconv\n");
    return 1;
  }
  std::vector<uint8_t> tables[2];
  std::vector<int> missing[2];
  const int heights[2] = {16, 14};
  for (int i = 0; i < 2; ++i) {
    std::string path = argv[1 + i];
    auto data = ReadGzip(path);
    if (!data) {
      std::fprintf(stderr, "psf2cells: cannot read %s\n", path.c_str());
      return 1;
    }
    std::string error;
    auto font = ParsePsf1(*data, &error);
    if (!font) {
      std::fprintf(stderr, "psf2cells: %s: %s\n", path.c_str(), error.c_str());
      return 1;
    }
    // The heights are fixed by argument position, and the tables are later written with 16 and 14
    // rows. Fonts given in the wrong order stop here instead of being indexed with the wrong row
    // count.
    if (font->height != heights[i]) {
      std::fprintf(stderr, "psf2cells: %s has cells %d dots high, not %d\n", path.c_str(),
                   font->height, heights[i]);
      return 1;
    }
    tables[i] = PcOrderCells(*font, *chars, &missing[i]);
  }
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "psf2cells: cannot create %s\n", argv[3]);
    return 1;
  }
  std::fputs(kPreamble, out);
  WriteTable(out, "kCellFont16", tables[0], 16, missing[0]);
  WriteTable(out, "kCellFont14", tables[1], 14, missing[1]);
  std::fputs("}  // namespace tv::cell_font\n", out);
  // Output is buffered, so a write error such as a full disk may first show when the file is
  // closed.
  if (std::fclose(out) != 0) {
    std::fprintf(stderr, "psf2cells: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
