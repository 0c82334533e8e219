/*
 * Turns the graphics screen into numbered PNG files, with key reads as the trigger.
 * PngSnapshotKeyboard::ReadKey has WritePicture save the screen, then passes on a key from the
 * keyboard it owns. WritePicture goes on to higher numbers only while WriteScreenPng reports the
 * name as taken; any other failure ends the program. ParseKeyList and KeyListKeyboard provide keys
 * without a terminal.
 */
#include "glimra/png_backend.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/platform/program_exit.h"
#include "common/text_util.h"

namespace tv::glimra {

bool WriteScreenPng(const DisplayModel& display, const std::string& path, std::string* error,
                    bool* exists) {
  if (exists != nullptr) *exists = false;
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
  // O_EXCL makes the existence check and the creation one step, so a file that appears at the last
  // moment is not overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (exists != nullptr) *exists = errno == EEXIST;
    *error = std::strerror(errno);
    return false;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    *error = std::strerror(errno);
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kScreenDots;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  const bool written = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
  if (!written) *error = image.message;
  png_image_free(&image);
  // Closing flushes what stdio still buffers, so a full disk may show up only here. An earlier
  // libpng message is kept.
  const bool closed = std::fclose(file) == 0;
  if (written && !closed) *error = std::strerror(errno);
  // This call created the file, so removing the incomplete picture cannot touch an older one.
  if (!written || !closed) {
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

namespace {

// One more than the highest NNN of the files glimra-NNN.png in `directory`;
// 0 when there are none.
int NextPictureNumber(const std::string& directory) {
  int next = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("glimra-") || !name.ends_with(".png")) continue;
    // The prefix takes 7 characters and the suffix 4: "glimra-007.png" has 14, which leaves 3
    // digits.
    const std::string digits = name.substr(7, name.size() - 11);
    // Six digits at most keep std::stoi within int.
    if (digits.size() < 3 || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    next = std::max(next, std::stoi(digits) + 1);
  }
  return next;
}

}  // namespace

std::optional<std::deque<int>> ParseKeyList(std::string_view text) {
  std::deque<int> keys;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string name = tv::UpperCase(tv::TrimSpaces(text.substr(0, comma)));
    // A trailing comma leaves nothing to parse and ends the loop, while an empty name between two
    // commas is rejected below.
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

void PngSnapshotKeyboard::WritePicture() {
  const std::string directory = directory_.empty() ? std::string(".") : directory_;
  std::string path, error;
  // The directory is scanned once, at the first picture. An error in making it is not checked
  // here; it surfaces when the file cannot be created.
  if (next_number_ < 0) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    next_number_ = NextPictureNumber(directory);
  }
  bool exists = true;
  while (exists) {  // a file of that name made meanwhile: the next number
    char name[32];
    // The number advances even when the name turns out to be taken, which is what moves the retry
    // on.
    std::snprintf(name, sizeof name, "glimra-%03d.png", next_number_++);
    path = directory_.empty() ? std::string(name) : directory_ + "/" + name;
    exists = false;
    if (WriteScreenPng(display_, path, &error, &exists)) {
      ++pictures_;
      if (written_) written_(path);
      return;
    }
  }
  std::fprintf(stderr, "glimra: cannot write %s: %s\n", path.c_str(), error.c_str());
  throw platform::ProgramExit{2};
}

int PngSnapshotKeyboard::ReadKey() {
  if (!extended_) WritePicture();
  int key = keys_->ReadKey();
  // For the codes 0, 81, 27 the flag goes true, false, false, so 81 gets no picture. The code
  // after a 0 closes the pair whatever its value.
  extended_ = !extended_ && key == 0;
  return key;
}

}  // namespace tv::glimra
