#include "glimra/sdl_backend.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tv::glimra {

namespace {

// Whether a sound server or a sound device is there at all: without one,
// the audio drivers would only fill standard error with their complaints.
bool AudioLikely() {
  if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return true;
  struct stat info;
  if (::stat("/dev/snd", &info) == 0) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr) return false;
  for (const char* socket : {"/pulse/native", "/pipewire-0"}) {
    if (::stat((std::string(runtime) + socket).c_str(), &info) == 0) return true;
  }
  return false;
}

}  // namespace

namespace {

// The video drivers for the display that the environment names, in the
// order to try them. Each is tried alone: left to itself SDL would go on
// from a display it cannot reach to the others, and the Wayland library
// then complains on standard error that it has no runtime directory.
std::vector<std::string> VideoDrivers() {
  std::vector<std::string> drivers;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && *wayland != '\0' &&
      (wayland[0] == '/' || std::getenv("XDG_RUNTIME_DIR") != nullptr)) {
    drivers.push_back("wayland");
  }
  const char* x11 = std::getenv("DISPLAY");
  if (x11 != nullptr && *x11 != '\0') drivers.push_back("x11");
  return drivers;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const DisplayModel& display, int scale,
                                           std::string title, std::string* why_not) {
  // SDL_VIDEODRIVER, when set, is SDL's own choice and is left to it.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  std::vector<std::string> drivers = asked ? std::vector<std::string>{""} : VideoDrivers();
  if (drivers.empty()) {
    *why_not = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  bool started = false;
  std::string errors;
  for (const std::string& driver : drivers) {
    if (!driver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      started = true;
      break;
    }
    const char* named = driver == "x11"       ? std::getenv("DISPLAY")
                        : driver == "wayland" ? std::getenv("WAYLAND_DISPLAY")
                                              : asked;
    if (!errors.empty()) errors += "; ";
    errors += std::string(named ? named : "") + ": " + SDL_GetError();
  }
  if (!started) {
    *why_not = "cannot open a window (" + errors + ")";
    return nullptr;
  }
  // The drivers that show nothing count as no display, unless asked for.
  const std::string current = SDL_GetCurrentVideoDriver();
  if (asked == nullptr && (current == "offscreen" || current == "dummy")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    *why_not = "no display (SDL video driver " + current + ")";
    return nullptr;
  }
  if (scale <= 0) {
    scale = 2;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
        (usable.w < 2 * kScreenDots || usable.h < 2 * 480)) {
      scale = 1;
    }
  }
  return std::unique_ptr<SdlWindow>(new SdlWindow(display, scale, std::move(title)));
}

SdlWindow::~SdlWindow() {
  DestroyWindow();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(0) == 0) SDL_Quit();  // also lets go of what SDL holds beside
}

void SdlWindow::DestroyWindow() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

bool SdlWindow::CreateWindow() {
  const int height = display_.Height();
  // Shown only once its renderer is made: making one may replace the
  // window with another (one that can take OpenGL).
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenDots * scale_, height * scale_,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) return false;
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  // Each dot a block of whole window pixels, never blurred; the picture
  // keeps the screen's proportions inside a window of any size.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (renderer_ != nullptr) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenDots, height);
  }
  if (texture_ == nullptr || SDL_RenderSetLogicalSize(renderer_, kScreenDots, height) != 0) {
    DestroyWindow();
    return false;
  }
  SDL_ShowWindow(window_);
  window_height_ = height;
  pixels_.assign(static_cast<size_t>(kScreenDots) * height, 0);
  shown_version_ = ~uint64_t{0};
  return true;
}

void SdlWindow::Present() {
  if (!display_.IsGraphics()) return;
  if (window_ != nullptr && window_height_ != display_.Height()) DestroyWindow();
  if (window_ == nullptr && !CreateWindow()) return;
  if (shown_version_ == display_.Version() && !redraw_) return;
  if (shown_version_ != display_.Version()) {
    for (int y = 0; y < window_height_; ++y) {
      for (int x = 0; x < kScreenDots; ++x) {
        pixels_[static_cast<size_t>(y) * kScreenDots + x] = display_.Rgb(x, y);
      }
    }
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), kScreenDots * sizeof(uint32_t));
    shown_version_ = display_.Version();
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  redraw_ = false;
}

void SdlWindow::HandleEvents(bool wait) {
  SDL_Event event;
  bool have = wait ? SDL_WaitEvent(&event) == 1 : SDL_PollEvent(&event) == 1;
  while (have) {
    switch (event.type) {
      case SDL_QUIT:
        keys_.push_back(platform::kKeyEsc);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          keys_.push_back(platform::kKeyEsc);
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          redraw_ = true;
        }
        break;
      case SDL_KEYDOWN: {
        const SDL_Keycode sym = event.key.keysym.sym;
        const bool keypad_cursor = (event.key.keysym.mod & KMOD_NUM) == 0;
        if (sym == SDLK_ESCAPE) {
          keys_.push_back(platform::kKeyEsc);
        } else if (sym == SDLK_PAGEDOWN || (sym == SDLK_KP_3 && keypad_cursor)) {
          keys_.insert(keys_.end(), {0, platform::kScanPgDn});
        } else if (sym == SDLK_PAGEUP || (sym == SDLK_KP_9 && keypad_cursor)) {
          keys_.insert(keys_.end(), {0, platform::kScanPgUp});
        } else if (sym > 0 && sym < 128) {
          keys_.push_back(sym);
        }
        break;
      }
      default:
        break;
    }
    have = SDL_PollEvent(&event) == 1;
  }
}

int SdlWindow::ReadKey() {
  while (keys_.empty()) {
    Present();
    HandleEvents(true);
  }
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

void SdlWindow::Flush() {
  HandleEvents(false);
  keys_.clear();
}

bool SdlSpeaker::OpenDevice() {
  if (tried_) return device_ != 0;
  tried_ = true;
  if (!AudioLikely() || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  rate_ = have.freq;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

SdlSpeaker::~SdlSpeaker() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
  }
}

void SdlSpeaker::Tone(int hertz, int milliseconds) {
  if (hertz <= 0 || milliseconds <= 0 || !OpenDevice()) return;
  const int samples = rate_ * milliseconds / 1000;
  const int half_period = std::max(1, rate_ / (2 * hertz));
  std::vector<int16_t> wave(samples);
  for (int i = 0; i < samples; ++i) wave[i] = (i / half_period) % 2 ? -6000 : 6000;
  SDL_QueueAudio(device_, wave.data(), static_cast<uint32_t>(wave.size() * sizeof(int16_t)));
  SDL_Delay(static_cast<uint32_t>(milliseconds));
}

}  // namespace tv::glimra
