// The SDL2 back end: a window that shows the display model (each dot a
// square of scale x scale pixels) and turns key presses into PC key codes,
// and a speaker that plays its tones through SDL audio.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "common/platform/keyboard.h"
#include "common/platform/speaker.h"
#include "glimra/display_model.h"

struct SDL_Window;

namespace glimra {

// Reads keys from the window; every read first brings the window up to
// date with the model. The window opens at the first read in a graphics
// mode. Esc, PgUp, PgDn (also on the keypad) and Space give their PC codes,
// other keys with an ASCII code that code; closing the window is Esc.
class SdlWindow : public platform::Keyboard {
 public:
  // Starts SDL video; nothing when no display can be had (no DISPLAY or
  // WAYLAND_DISPLAY and no SDL_VIDEODRIVER, or SDL video does not start). `scale` 0 picks
  // the largest of 1 and 2 that fits the desktop.
  static std::unique_ptr<SdlWindow> Open(const DisplayModel& display, int scale);
  ~SdlWindow() override;

  int ReadKey() override;
  void Flush() override;

 private:
  explicit SdlWindow(const DisplayModel& display, int scale) : display_(display), scale_(scale) {}
  void Present();
  void HandleEvents(bool wait);

  const DisplayModel& display_;
  int scale_;
  SDL_Window* window_ = nullptr;
  int window_height_ = 0;
  uint64_t shown_version_ = ~uint64_t{0};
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

}  // namespace glimra
