/*
 * Finds a gpcl6 program, has it draw a PCL file as one raw PBM file per page, and answers
 * questions about the dots. The path is looked up once and shared by the availability check and
 * the command line, so a caller makes sure it is not empty before rendering. A parsed image keeps
 * the file's bytes unchanged and notes where the rows start; Black picks single bits from them and
 * InkBox builds on Black.
 */
#include "tests/support/render.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "tests/support/test_files.h"

namespace tv::test {
namespace {

bool Executable(const std::string& path) {
  struct stat st;
  // A directory can pass the X_OK test too, hence the check for a regular file.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindGpcl6() {
  // TV_GPCL6 names the interpreter to use, and only that one.
  if (const char* named = std::getenv("TV_GPCL6")) return Executable(named) ? named : "";
  if (const char* path = std::getenv("PATH")) {
    std::string_view dirs = path;
    while (!dirs.empty()) {
      const size_t colon = dirs.find(':');
      std::string dir(dirs.substr(0, colon));
      dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
      // An empty entry in PATH means the current directory: "/a::/b" tries /a, then ".", then /b.
      if (dir.empty()) dir = ".";
      if (Executable(dir + "/gpcl6")) return dir + "/gpcl6";
    }
  }
  const std::string beside = std::string(TV_SOURCE_DIR) + "/../shared/tools/gpcl6";
  if (Executable(beside)) return beside;
  return {};
}

}  // namespace

const std::string& Gpcl6Path() {
  // Looked up at the first call; later changes to TV_GPCL6 or PATH have no effect on it.
  static const std::string path = FindGpcl6();
  return path;
}

std::string NoGpcl6Text() {
  if (const char* named = std::getenv("TV_GPCL6")) {
    return std::string("render check skipped: no gpcl6 at TV_GPCL6=") + named;
  }
  return std::string("render check skipped: no gpcl6 on PATH nor at ") + TV_SOURCE_DIR +
         "/../shared/tools/gpcl6";
}

bool RunningUnderCi() {
  const char* ci = std::getenv("CI");
  if (ci == nullptr) return false;
  const std::string v = ci;
  return !(v.empty() || v == "0" || v == "false" || v == "FALSE" || v == "False");
}

bool RenderCheckCanRun() {
  if (!Gpcl6Path().empty()) return true;
  if (RunningUnderCi()) {
    ADD_FAILURE() << NoGpcl6Text() << " (CI=true)";
  } else {
    std::cout << NoGpcl6Text() << std::endl;
  }
  return false;
}

std::vector<std::string> RenderPages(const std::string& pcl_file, const std::string& dir, int dpi) {
  namespace fs = std::filesystem;
  fs::create_directories(dir);
  // Pages are read back by number until one is missing, so leftovers would be taken for new ones:
  // after a five-page job, a two-page job would seem to have five.
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".pbm") fs::remove(e.path());
  }
  // The quotes keep a path with spaces in one piece. The interpreter fills in %03d, and its
  // messages go to gpcl6.out for the failure text below.
  const std::string command = "'" + Gpcl6Path() + "' -dNOPAUSE -dBATCH -dQUIET -sDEVICE=pbmraw -r" +
                              std::to_string(dpi) + " '-sOutputFile=" + dir + "/page-%03d.pbm' '" +
                              pcl_file + "' >'" + dir + "/gpcl6.out' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command << "\n" << ReadFile(dir + "/gpcl6.out");
  std::vector<std::string> pages;
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/page-%03d.pbm", n);
    if (!fs::exists(dir + name)) return pages;
    pages.push_back(ReadFile(dir + name));
  }
}

PbmImage PbmImage::Parse(std::string pbm) {
  PbmImage image;
  size_t at = 2;  // after "P4"
  auto number = [&] {
    for (;;) {
      while (at < pbm.size() && std::isspace(static_cast<unsigned char>(pbm[at]))) ++at;
      // Header comments run to the end of their line. If no newline follows, `at` becomes npos,
      // the bounds checks stop and the number is 0.
      if (at < pbm.size() && pbm[at] == '#') {
        at = pbm.find('\n', at);
      } else {
        break;
      }
    }
    int v = 0;
    while (at < pbm.size() && std::isdigit(static_cast<unsigned char>(pbm[at]))) {
      v = v * 10 + (pbm[at++] - '0');
    }
    return v;
  };
  // Anything else gives a 0 by 0 image, in which Black is false everywhere.
  if (pbm.compare(0, 2, "P4") != 0) return image;
  image.width = number();
  image.height = number();
  // For "P4", newline, "16 2", newline, `at` stops at 7 and the rows start at 8.
  image.data = at + 1;  // one white-space byte ends the header
  image.bytes = std::move(pbm);
  return image;
}

bool PbmImage::Black(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  // Rows are padded to whole bytes, leftmost dot in the highest bit. With width 10 a row takes 2
  // bytes, and dot (9, 1) is bit 0x40 of byte data + 3.
  const size_t row = static_cast<size_t>((width + 7) / 8);
  const size_t i = data + static_cast<size_t>(y) * row + static_cast<size_t>(x / 8);
  // Dots beyond the end of a truncated file count as white.
  return i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & (0x80 >> (x % 8))) != 0;
}

PbmImage::Box PbmImage::InkBox(int x0, int y0, int x1, int y1) const {
  // The box starts inside out, so the first black dot sets all four sides. The far sides lie one
  // past the dot: a lone dot at (3, 5) gives 3, 5, 4, 6.
  Box box{x1, y1, x0, y0};
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (!Black(x, y)) continue;
      box.x0 = std::min(box.x0, x);
      box.y0 = std::min(box.y0, y);
      box.x1 = std::max(box.x1, x + 1);
      box.y1 = std::max(box.y1, y + 1);
    }
  }
  if (box.x0 >= box.x1) return {};
  return box;
}

}  // namespace tv::test
