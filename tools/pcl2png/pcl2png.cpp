// pcl2png: draws each page of a PCL file written by the print driver into a
// PNG file, to look at the pages as they would come out of the printer.
//
//   pcl2png [-s N] [-p PAGE] [-c X,Y,W,H] in.pcl outprefix
//
// writes outprefix-001.png, outprefix-002.png, ... (only PAGE with -p): US
// Letter at 300 dots per inch shrunk N times (default 2; 1 is full size),
// or only the part of the sheet given by -c, in dots from its top left.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/pcl2png/pcl_decoder.h"
#include "tools/pcl2png/pcl_preview.h"

namespace {

constexpr const char* kUsage = "usage: pcl2png [-s N] [-p PAGE] [-c X,Y,W,H] in.pcl outprefix\n";

bool ParsePositive(const std::string& text, int* value) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 1 || v > 100000) return false;
  *value = static_cast<int>(v);
  return true;
}

bool ParseCrop(const std::string& text, tv::pcl2png::Crop* crop) {
  int x, y, w, h;
  char tail;
  if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &x, &y, &w, &h, &tail) != 4) return false;
  const tv::pcl2png::PaperGeometry paper;
  if (x < 0 || y < 0 || w < 1 || h < 1 || x >= paper.width || y >= paper.height) return false;
  w = std::min(w, paper.width - x);  // no further than the sheet
  h = std::min(h, paper.height - y);
  *crop = tv::pcl2png::Crop{x, y, w, h};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 2;
  int only_page = 0;
  tv::pcl2png::Crop crop;
  std::string files[2];
  int file_count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "-s" && has_value) {
      if (!ParsePositive(argv[++i], &scale)) {
        std::cerr << "pcl2png: bad scale " << argv[i] << "\n";
        return 2;
      }
    } else if (arg == "-p" && has_value) {
      if (!ParsePositive(argv[++i], &only_page)) {
        std::cerr << "pcl2png: bad page " << argv[i] << "\n";
        return 2;
      }
    } else if (arg == "-c" && has_value) {
      if (!ParseCrop(argv[++i], &crop)) {
        std::cerr << "pcl2png: bad crop " << argv[i] << " (X,Y,W,H in dots)\n";
        return 2;
      }
    } else if (file_count < 2 && !(arg.size() > 1 && arg[0] == '-')) {
      files[file_count++] = arg;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (file_count != 2) {
    std::cerr << kUsage;
    return 2;
  }

  std::ifstream in(files[0], std::ios::binary);
  if (!in) {
    std::cerr << "pcl2png: cannot read " << files[0] << "\n";
    return 1;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();

  tv::pcl2png::PclDecoder decoder;
  decoder.Decode(bytes.str());
  for (const std::string& e : decoder.errors()) std::cerr << "pcl2png: note: " << e << "\n";
  if (!decoder.pending_line().empty()) {
    std::cerr << "pcl2png: note: text after the last form feed is not drawn\n";
  }
  const auto& pages = decoder.pages();
  if (only_page > static_cast<int>(pages.size())) {
    std::cerr << "pcl2png: the stream has " << pages.size() << " pages\n";
    return 1;
  }
  for (size_t n = 0; n < pages.size(); ++n) {
    if (only_page != 0 && static_cast<int>(n) + 1 != only_page) continue;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%03zu.png", n + 1);
    const std::string path = files[1] + suffix;
    const tv::pcl2png::GreyImage image = tv::pcl2png::ScaleDown(
        tv::pcl2png::RenderPage(pages[n], tv::pcl2png::PaperGeometry{}, crop), scale);
    std::string error;
    if (!tv::pcl2png::WriteGreyPng(image, path, &error)) {
      std::cerr << "pcl2png: " << error << "\n";
      return 1;
    }
    std::cout << path << "\n";
  }
  return 0;
}
