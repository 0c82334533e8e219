#include "glimra/png_backend.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "common/platform/program_exit.h"
#include "common/text_util.h"

namespace glimra {

bool WriteScreenPng(const DisplayModel& display, const std::string& path, std::string* error) {
  if (!display.IsGraphics()) {
    *error = "the screen is in text mode";
    return false;
  }
  const int height = display.Height();
  std::vector<uint8_t> rgb(static_cast<size_t>(kScreenDots) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < kScreenDots; ++x) {
      uint32_t colour = display.Rgb(x, y);
      uint8_t* p = &rgb[(static_cast<size_t>(y) * kScreenDots + x) * 3];
      p[0] = colour >> 16;
      p[1] = (colour >> 8) & 0xFF;
      p[2] = colour & 0xFF;
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kScreenDots;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    *error = image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

std::optional<std::deque<int>> ParseKeyList(std::string_view text) {
  std::deque<int> keys;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string name = tv::UpperCase(tv::TrimSpaces(text.substr(0, comma)));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (name == "ESC") {
      keys.push_back(platform::kKeyEsc);
    } else if (name == "PGUP") {
      keys.insert(keys.end(), {0, platform::kScanPgUp});
    } else if (name == "PGDN") {
      keys.insert(keys.end(), {0, platform::kScanPgDn});
    } else if (name == "SPACE") {
      keys.push_back(' ');
    } else if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
               name.size() <= 3 && std::stoi(name) >= 1 && std::stoi(name) <= 255) {
      keys.push_back(std::stoi(name));
    } else {
      return std::nullopt;
    }
  }
  return keys;
}

int KeyListKeyboard::ReadKey() {
  if (keys_.empty()) return platform::kKeyEsc;
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

int PngSnapshotKeyboard::ReadKey() {
  if (!extended_) {
    char name[32];
    std::snprintf(name, sizeof name, "glimra-%03d.png", pictures_);
    std::string path = (directory_.empty() ? std::string(".") : directory_) + "/" + name;
    std::string error;
    if (!WriteScreenPng(display_, path, &error)) {
      std::fprintf(stderr, "glimra: cannot write %s: %s\n", path.c_str(), error.c_str());
      throw platform::ProgramExit{2};
    }
    ++pictures_;
  }
  int key = keys_->ReadKey();
  extended_ = !extended_ && key == 0;
  return key;
}

}  // namespace glimra
