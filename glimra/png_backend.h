// The headless back end: what the screen shows, written to PNG files, and
// keys from a list (or from another keyboard).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/platform/keyboard.h"
#include "glimra/display_model.h"

namespace tv::glimra {

// Writes the graphics screen as an RGB PNG, one pixel per dot, into a new
// file: an existing file is never replaced. False (and the reason, with
// `*exists` set when the file was there already) when the screen is in text
// mode or the file cannot be made.
bool WriteScreenPng(const DisplayModel& display, const std::string& path, std::string* error,
                    bool* exists = nullptr);

// Key names of a key list: "esc", "pgup", "pgdn", "space" (any case), or a
// key code 1..255 in decimal, separated by commas. Nothing when a name is
// not one of these.
std::optional<std::deque<int>> ParseKeyList(std::string_view text);

// Gives the listed keys in order (an extended key as 0 and its scan code),
// then Esc for ever.
class KeyListKeyboard : public platform::Keyboard {
 public:
  explicit KeyListKeyboard(std::deque<int> keys) : keys_(std::move(keys)) {}
  int ReadKey() override;
  void Flush() override {}

 private:
  std::deque<int> keys_;
};

// Before each key is read (the second code of an extended key excepted),
// writes the screen to a new file DIRECTORY/glimra-NNN.png: so each picture
// is the screen on which the next key was pressed. NNN counts on from the
// highest number already in the directory (000 in an empty one), so that
// the pictures of earlier runs are kept; the directory is made when it is
// missing. `written` hears the path of every picture. A picture that cannot
// be written ends the program (exit code 2), with the reason on standard
// error.
class PngSnapshotKeyboard : public platform::Keyboard {
 public:
  PngSnapshotKeyboard(const DisplayModel& display, std::string directory,
                      std::unique_ptr<platform::Keyboard> keys,
                      std::function<void(const std::string&)> written = {})
      : display_(display),
        directory_(std::move(directory)),
        keys_(std::move(keys)),
        written_(std::move(written)) {}
  int ReadKey() override;
  void Flush() override { keys_->Flush(); }
  int Pictures() const { return pictures_; }

 private:
  void WritePicture();

  const DisplayModel& display_;
  std::string directory_;
  std::unique_ptr<platform::Keyboard> keys_;
  std::function<void(const std::string&)> written_;
  bool extended_ = false;
  int pictures_ = 0;
  int next_number_ = -1;  // found at the first picture
};

}  // namespace tv::glimra
