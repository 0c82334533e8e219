#include "glimra/sdl_backend.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace glimra {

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

std::unique_ptr<SdlWindow> SdlWindow::Open(const DisplayModel& display, int scale) {
  // Without a display server named in the environment there is no window
  // to be had, unless SDL is told which video driver to use.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  // The drivers that show nothing count as no display, unless asked for.
  const std::string current = SDL_GetCurrentVideoDriver();
  if (driver == nullptr && (current == "offscreen" || current == "dummy")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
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
  return std::unique_ptr<SdlWindow>(new SdlWindow(display, scale));
}

SdlWindow::~SdlWindow() {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(0) == 0) SDL_Quit();  // also lets go of what SDL holds beside
}

void SdlWindow::Present() {
  if (!display_.IsGraphics()) return;
  if (window_ != nullptr && window_height_ != display_.Height()) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (window_ == nullptr) {
    window_ = SDL_CreateWindow("Glimra", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kScreenDots * scale_, display_.Height() * scale_, SDL_WINDOW_SHOWN);
    if (window_ == nullptr) return;
    window_height_ = display_.Height();
    shown_version_ = ~uint64_t{0};
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  if (shown_version_ != display_.Version()) {
    SDL_LockSurface(surface);
    std::vector<uint32_t> line(static_cast<size_t>(kScreenDots) * scale_);
    const int height = std::min(display_.Height() * scale_, surface->h);
    const int width = std::min(kScreenDots * scale_, surface->w);
    for (int y = 0; y < height; ++y) {
      if (y % scale_ == 0) {
        for (int x = 0; x < kScreenDots; ++x) {
          uint32_t rgb = display_.Rgb(x, y / scale_);
          uint32_t pixel = SDL_MapRGB(surface->format, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
          for (int i = 0; i < scale_; ++i) line[x * scale_ + i] = pixel;
        }
      }
      uint8_t* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
      const int bpp = surface->format->BytesPerPixel;
      for (int x = 0; x < width; ++x) {
        switch (bpp) {
          case 4:
            reinterpret_cast<uint32_t*>(row)[x] = line[x];
            break;
          case 2:
            reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(line[x]);
            break;
          default:
            SDL_memcpy(row + x * bpp, &line[x], bpp);
            break;
        }
      }
    }
    SDL_UnlockSurface(surface);
    shown_version_ = display_.Version();
  }
  SDL_UpdateWindowSurface(window_);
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
          shown_version_ = ~uint64_t{0};
          Present();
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

}  // namespace glimra
