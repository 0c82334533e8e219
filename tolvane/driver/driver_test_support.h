// Shared pieces of the driver's unit tests: a console on a screen model
// with scripted keys and a recording speaker, and a scratch directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/platform/text_console.h"
#include "tolvane/driver/console.h"
#include "tolvane/driver/settings.h"

namespace tolvane::testing {

struct TestConsole {
  explicit TestConsole(PrintSettings& s) : settings(s) {}
  PrintSettings& settings;
  platform::RecordingSpeaker* speaker = new platform::RecordingSpeaker;
  platform::TextConsole io{std::make_unique<platform::Screen>(25),
                           std::make_unique<platform::ScriptedKeyboard>(),
                           std::unique_ptr<platform::Speaker>(speaker)};
  Console console{io, settings};

  std::string Row(int row) { return io.screen().RowText(row); }
  // Rows 1..n joined by "\n", trailing empty rows dropped.
  std::string Text() {
    std::string all;
    int last = 0;
    for (int r = 1; r <= io.screen().Rows(); ++r) {
      if (!Row(r).empty()) last = r;
    }
    for (int r = 1; r <= last; ++r) all += Row(r) + (r < last ? "\n" : "");
    return all;
  }
};

// A fresh directory under the system's temporary directory, removed at
// the end of the test. Its path ends in "/".
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tvdrv-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    path_ += "/";
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ + name, std::ios::binary) << bytes;
    return path_ + name;
  }

 private:
  std::string path_;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tolvane::testing
