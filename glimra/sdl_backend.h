// The SDL2 back end: a window that shows the display model, scaled to the
// window's size, and turns key presses into PC key codes,
// and a speaker that plays its tones through SDL audio.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/keyboard.h"
#include "common/platform/speaker.h"
#include "glimra/display_model.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace tv::glimra {

// Reads keys from the window; every read first brings the window up to
// date with the model. The window opens at the first read in a graphics
// mode, at `scale` window pixels per dot; it may be resized, and its
// picture then fills it as far as the screen's proportions allow (black
// bars beside or above). Esc, PgUp, PgDn (also on the keypad) and Space
// give their PC codes, other keys with an ASCII code that code; closing the
// window is Esc.
class SdlWindow : public platform::Keyboard {
 public:
  // Starts SDL video on the display that the environment names (WAYLAND_DISPLAY,
  // then DISPLAY; SDL_VIDEODRIVER when set); nothing, and the reason in
  // `why_not`, when no display can be had. `scale` 0 picks the largest of
  // 1 and 2 that fits the desktop. `title` is the window's title.
  static std::unique_ptr<SdlWindow> Open(const DisplayModel& display, int scale, std::string title,
                                         std::string* why_not);
  ~SdlWindow() override;

  int ReadKey() override;
  void Flush() override;

 private:
  SdlWindow(const DisplayModel& display, int scale, std::string title)
      : display_(display), scale_(scale), title_(std::move(title)) {}
  void Present();
  bool CreateWindow();
  void DestroyWindow();
  void HandleEvents(bool wait);

  const DisplayModel& display_;
  int scale_;
  std::string title_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int window_height_ = 0;
  uint64_t shown_version_ = ~uint64_t{0};
  bool redraw_ = false;  // exposed or resized: show the picture again
  std::vector<uint32_t> pixels_;
  std::deque<int> keys_;
};

// Square-wave tones through SDL audio, opened at the first tone; nothing
// when no audio device opens.
class SdlSpeaker : public platform::Speaker {
 public:
  SdlSpeaker() = default;
  ~SdlSpeaker() override;
  void Tone(int hertz, int milliseconds) override;

 private:
  bool OpenDevice();

  bool tried_ = false;
  uint32_t device_ = 0;
  int rate_ = 0;
};

}  // namespace tv::glimra
