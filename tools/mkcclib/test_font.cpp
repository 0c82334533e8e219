/*
 * Makes fonts in memory for the tests, keeps their files in a temporary directory and examines the
 * records built from them. The BDF makers describe each glyph by its box and a function that says
 * which dots are black, and AddGlyph turns these into text. A test can evaluate the same function,
 * as with TestDot, to know what a record should hold. MakeCollection works on the bytes of an
 * existing font instead, while DotAt and InkOf read packed records independently of the
 * font_format library.
 */
#include "tools/mkcclib/test_font.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace tv::mkcclib::testing {
namespace {

// Appends one BDF glyph, its rows from the top down. The offsets place the lower left corner of
// the box relative to the origin on the baseline, so a negative y_offset reaches below it.
void AddGlyph(std::ostringstream& out, const char* name, unsigned code, int advance, int width,
              int height, int x_offset, int y_offset, const std::function<bool(int, int)>& dot) {
  out << "STARTCHAR " << name << "\nENCODING " << code << "\nSWIDTH " << advance * 1000 / 24
      << " 0\nDWIDTH " << advance << " 0\nBBX " << width << ' ' << height << ' ' << x_offset << ' '
      << y_offset << "\nBITMAP\n";
  // Rows are padded to whole bytes with the leftmost dot in the high bit. A ring 4 dots wide gives
  // F0 for its top row and 90 for the next.
  const int row_bytes = (width + 7) / 8;
  for (int y = 0; y < height; ++y) {
    for (int b = 0; b < row_bytes; ++b) {
      unsigned byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = b * 8 + bit;
        // The width is tested first, so dot is never asked about padding columns and their bits
        // stay 0.
        if (x < width && dot(x, y)) byte |= 0x80u >> bit;
      }
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", byte);
      out << hex;
    }
    out << '\n';
  }
  out << "ENDCHAR\n";
}

}  // namespace

// Modulo 5, 7x + 3y equals 2(x - y), so the black dots form diagonal stripes five dots apart: (7,
// 2) gives 55 and is black, (7, 3) gives 58 and is white.
bool TestDot(int x, int y) { return (x * 7 + y * 3) % 5 == 0 || x == y; }

std::string TestBdf(int n, bool gb_encoding) {
  const int ascent = n * 3 / 4;
  // Taken as the remainder, so that ascent and descent add up to n whatever the rounding; 24 gives
  // 18 and 6.
  const int descent = n - ascent;
  std::ostringstream out;
  out << "STARTFONT 2.1\nFONT -test-square-medium-r-normal--" << n << "-" << n * 10 << "-75-75-c-"
      << n * 10 << "-iso10646-1\nSIZE " << n << " 75 75\nFONTBOUNDINGBOX " << n << ' ' << n << " 0 "
      << -descent << "\nSTARTPROPERTIES 5\nPIXEL_SIZE " << n << "\nFONT_ASCENT " << ascent
      << "\nFONT_DESCENT " << descent
      << (gb_encoding ? "\nCHARSET_REGISTRY \"GB2312.1980\"\nCHARSET_ENCODING \"0\""
                      : "\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"")
      << "\nENDPROPERTIES\nCHARS " << (gb_encoding ? 5 : 6) << "\n";
  // The code of a glyph in the font's encoding.
  auto code = [gb_encoding](unsigned unicode, unsigned gb) {
    // Clears the high bit of both bytes of the GB code: 0xB0A1 becomes 0x3021.
    return gb_encoding ? gb - 0x8080 : unicode;
  };
  AddGlyph(out, "uni56FD", code(0x56FD, 0xB9FA), n, n, n, 0, -descent,
           [n](int x, int y) { return x == 0 || y == 0 || x == n - 1 || y == n - 1; });
  AddGlyph(out, "uni554A", code(0x554A, 0xB0A1), n, n, n, 0, -descent, TestDot);
  AddGlyph(out, "uni3002", code(0x3002, 0xA1A3), n, 4, 4, 2, 0,
           [](int x, int y) { return x == 0 || y == 0 || x == 3 || y == 3; });
  // At n = 24 the advance is 12 and the dots fill columns 5 and 6, leaving five free on either
  // side.
  AddGlyph(out, "uni00B7", code(0x00B7, 0xA1A4), n / 2, 2, 2, n / 4 - 1, n / 4,
           [](int, int) { return true; });
  // At n = 24 the box starts 8 dots below the baseline, where the square ends at 6.
  AddGlyph(out, "uniFF0C", code(0xFF0C, 0xA3AC), n, 3, 5, 1, -descent - 2,
           [](int, int) { return true; });
  // The CHARS number in the header counts this glyph only for the Unicode encoding; adding or
  // removing a glyph must change that number too.
  if (!gb_encoding) AddGlyph(out, "A", 0x41, n / 2, 1, 1, 0, 0, [](int, int) { return true; });
  out << "ENDFONT\n";
  return out.str();
}

namespace {

// A BDF font of `n` x `n` dots in the Unicode encoding; `glyphs` adds its
// glyphs with AddGlyph and returns their count.
std::string Bdf(int n, const std::function<int(std::ostringstream&)>& glyphs) {
  const int ascent = n * 3 / 4;
  std::ostringstream body;
  // The glyphs are written to a buffer of their own first, because the header that precedes them
  // states their count.
  const int count = glyphs(body);
  std::ostringstream out;
  out << "STARTFONT 2.1\nFONT -test-square-medium-r-normal--" << n << "-" << n * 10 << "-75-75-c-"
      << n * 10 << "-iso10646-1\nSIZE " << n << " 75 75\nFONTBOUNDINGBOX " << n << ' ' << n << " 0 "
      << -(n - ascent) << "\nSTARTPROPERTIES 5\nPIXEL_SIZE " << n << "\nFONT_ASCENT " << ascent
      << "\nFONT_DESCENT " << n - ascent
      << "\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS " << count
      << "\n"
      << body.str() << "ENDFONT\n";
  return out.str();
}

}  // namespace

std::string LatinBdf(int n) {
  return Bdf(n, [n](std::ostringstream& out) {
    AddGlyph(out, "A", 0x41, n / 2, 4, 6, 1, 0, [](int, int) { return true; });
    AddGlyph(out, "eacute", 0xE9, n / 2, 4, 6, 1, 0, [](int, int) { return true; });
    return 2;
  });
}

std::string BlanksBdf(int n) {
  return Bdf(n, [n](std::ostringstream& out) {
    const int descent = n - n * 3 / 4;
    AddGlyph(out, "uni56FD", 0x56FD, n, n, n, 0, -descent,
             [n](int x, int y) { return x == 0 || y == 0 || x == n - 1 || y == n - 1; });
    AddGlyph(out, "uni8C48", 0x8C48, n, n, n, 0, -descent, TestDot);
    // This glyph and the next are in the font with bitmaps of zeros, which differs from a
    // character the font lacks.
    AddGlyph(out, "uni4E01", 0x4E01, n, n, n, 0, -descent, [](int, int) { return false; });
    AddGlyph(out, "uni3000", 0x3000, n, n, n, 0, -descent, [](int, int) { return false; });
    return 4;
  });
}

std::string OversizeBdf(int n) {
  const int big = n + 4;
  auto frame = [big](int x, int y) { return x == 0 || y == 0 || x == big - 1 || y == big - 1; };
  return Bdf(n, [n, big, frame](std::ostringstream& out) {
    AddGlyph(out, "uni56FD", 0x56FD, n, n, n, 0, -(n - n * 3 / 4),
             [n](int x, int y) { return x == 0 || y == 0 || x == n - 1 || y == n - 1; });
    // At n = 24 the frame is 28 dots wide and high and starts at (-2, -8), so it passes the square
    // by 2 dots on every side.
    AddGlyph(out, "uni3013", 0x3013, big, big, big, -2, -(n - n * 3 / 4) - 2, frame);
    AddGlyph(out, "uni2500", 0x2500, big, big, 1, -2, n / 4, [](int, int) { return true; });
    return 3;
  });
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/mkcclib_test_XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real name only afterwards. A failure
  // aborts, so a constructed TempDir has its directory.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  // List has finished reading the directory before the first name is unlinked. Tests should create
  // plain files only: unlink does not remove a subdirectory, and rmdir needs an empty directory.
  for (const std::string& name : List()) ::unlink(File(name).c_str());
  ::rmdir(path_.c_str());
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  // The stream is a temporary, closed at the end of the statement, so the file can be read once
  // Write returns.
  std::ofstream(File(name), std::ios::binary) << bytes;
}

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path_.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir promises no order; sorting lets a test compare the result with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

namespace {

// A TrueType name table with the family name `family` and the style
// "Regular", in the Windows Unicode encoding.
std::string NameTable(const std::string& family) {
  auto put16 = [](std::string& s, uint32_t v) {
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v);
  };
  // Puts a zero byte before each character, which is big-endian UTF-16 for ASCII names only.
  auto utf16 = [](const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
      out += '\0';
      out += c;
    }
    return out;
  };
  const std::string strings[] = {utf16(family), utf16("Regular")};
  std::string table;
  put16(table, 0);           // format
  put16(table, 2);           // records
  put16(table, 6 + 2 * 12);  // where the strings start
  // Counted from the start of the strings, not of the table: a family name of three letters takes
  // 6 bytes, so the style is at offset 6.
  uint32_t offset = 0;
  for (int i = 0; i < 2; ++i) {
    put16(table, 3);      // Windows
    put16(table, 1);      // Unicode BMP
    put16(table, 0x409);  // English
    put16(table, i + 1);  // family, style
    put16(table, static_cast<uint32_t>(strings[i].size()));
    put16(table, offset);
    offset += static_cast<uint32_t>(strings[i].size());
  }
  return table + strings[0] + strings[1];
}

}  // namespace

std::string MakeCollection(const std::string& font, const std::vector<std::string>& names) {
  auto u16 = [&font](size_t at) {
    // Through uint8_t, since a plain char may be signed and a byte of 0x80 or more would spread
    // its sign into the higher bits.
    return static_cast<uint32_t>(static_cast<uint8_t>(font[at]) << 8 |
                                 static_cast<uint8_t>(font[at + 1]));
  };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  auto put32 = [](std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>(v >> shift);
  };
  if (font.size() < 12) return "";
  const int copies = static_cast<int>(names.size());
  const uint32_t tables = u16(4);
  const size_t directory = 12 + 16 * size_t{tables};
  // With this check every directory entry read below lies inside the font.
  if (font.size() < directory) return "";
  // The header, the directories, then the whole font once: each
  // directory's table offsets point into that copy, but for a face with a
  // name of its own, whose name table follows the font.
  const uint32_t header = 12 + 4 * static_cast<uint32_t>(copies);
  // Two names and a font of 10 tables give a header of 20 bytes and directories of 172 each, so
  // the copy of the font starts at 364.
  const uint32_t data = header + static_cast<uint32_t>(copies * directory);
  std::string out = "ttcf";
  put32(out, 0x00010000);
  put32(out, static_cast<uint32_t>(copies));
  for (int i = 0; i < copies; ++i) put32(out, header + static_cast<uint32_t>(i * directory));
  std::string name_tables;
  for (int i = 0; i < copies; ++i) {
    out += font.substr(0, 12);
    for (uint32_t t = 0; t < tables; ++t) {
      const size_t at = 12 + 16 * size_t{t};
      out += font.substr(at, 8);  // tag, checksum
      if (font.compare(at, 4, "name") == 0 && !names[i].empty()) {
        const std::string table = NameTable(names[i]);
        // The offset is taken before the table is appended, and the length below leaves out the
        // padding.
        put32(out, data + static_cast<uint32_t>(font.size() + name_tables.size()));
        put32(out, static_cast<uint32_t>(table.size()));
        name_tables += table;
        while (name_tables.size() % 4 != 0) name_tables += '\0';
        continue;
      }
      // Offsets in the font count from its first byte. As it is copied whole, its old directory
      // included, adding data is enough: 172 becomes 536 when data is 364.
      put32(out, data + u32(at + 8));
      out += font.substr(at + 12, 4);  // length
    }
  }
  return out + font + name_tables;
}

bool DotAt(const uint8_t* record, int size, int x, int y) {
  // The size must be a multiple of 8. At 24 dots, (10, 2) is in byte 2 * 3 + 1 = 7, shifted right
  // by 5.
  return (record[y * (size / 8) + x / 8] >> (7 - x % 8)) & 1;
}

InkBox InkOf(const uint8_t* record, int size) {
  InkBox box;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (!DotAt(record, size, x, y)) continue;
      // The first black dot sets all four edges; widening from the default zeros would keep left
      // and top at 0.
      if (box.empty) {
        box = {false, x, y, x, y};
      } else {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
    }
  }
  return box;
}

}  // namespace tv::mkcclib::testing
