#include "tools/mkcclib/test_font.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace mkcclib::testing {
namespace {

void AddGlyph(std::ostringstream& out, const char* name, unsigned code, int advance, int width,
              int height, int x_offset, int y_offset, const std::function<bool(int, int)>& dot) {
  out << "STARTCHAR " << name << "\nENCODING " << code << "\nSWIDTH " << advance * 1000 / 24
      << " 0\nDWIDTH " << advance << " 0\nBBX " << width << ' ' << height << ' ' << x_offset << ' '
      << y_offset << "\nBITMAP\n";
  const int row_bytes = (width + 7) / 8;
  for (int y = 0; y < height; ++y) {
    for (int b = 0; b < row_bytes; ++b) {
      unsigned byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = b * 8 + bit;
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

bool TestDot(int x, int y) { return (x * 7 + y * 3) % 5 == 0 || x == y; }

std::string TestBdf(int n) {
  const int ascent = n * 3 / 4;
  const int descent = n - ascent;
  std::ostringstream out;
  out << "STARTFONT 2.1\nFONT -test-square-medium-r-normal--" << n << "-" << n * 10 << "-75-75-c-"
      << n * 10 << "-iso10646-1\nSIZE " << n << " 75 75\nFONTBOUNDINGBOX " << n << ' ' << n << " 0 "
      << -descent << "\nSTARTPROPERTIES 5\nPIXEL_SIZE " << n << "\nFONT_ASCENT " << ascent
      << "\nFONT_DESCENT " << descent
      << "\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS 6\n";
  AddGlyph(out, "uni56FD", 0x56FD, n, n, n, 0, -descent,
           [n](int x, int y) { return x == 0 || y == 0 || x == n - 1 || y == n - 1; });
  AddGlyph(out, "uni554A", 0x554A, n, n, n, 0, -descent, TestDot);
  AddGlyph(out, "uni3002", 0x3002, n, 4, 4, 2, 0,
           [](int x, int y) { return x == 0 || y == 0 || x == 3 || y == 3; });
  AddGlyph(out, "uni00B7", 0x00B7, n / 2, 2, 2, n / 4 - 1, n / 4, [](int, int) { return true; });
  AddGlyph(out, "uniFF0C", 0xFF0C, n, 3, 5, 1, -descent - 2, [](int, int) { return true; });
  AddGlyph(out, "A", 0x41, n / 2, 1, 1, 0, 0, [](int, int) { return true; });
  out << "ENDFONT\n";
  return out.str();
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/mkcclib_test_XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  for (const std::string& name : List()) ::unlink(File(name).c_str());
  ::rmdir(path_.c_str());
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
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
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool DotAt(const uint8_t* record, int size, int x, int y) {
  return (record[y * (size / 8) + x / 8] >> (7 - x % 8)) & 1;
}

InkBox InkOf(const uint8_t* record, int size) {
  InkBox box;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (!DotAt(record, size, x, y)) continue;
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

}  // namespace mkcclib::testing
