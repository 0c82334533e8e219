// Drives the font browser's window on an X display for the window test:
//
//   glimra_xdrive make-font PATH SIZE BLOCKS
//       writes a font file whose glyphs each show a frame and their number
//   glimra_xdrive run EXPECTED_DIR KEYS [TIMEOUT_SECONDS]
//       waits for a window whose title begins with "Glimra" and prints its
//       title; then for each key of KEYS (pgdn, pgup, space, esc, separated
//       by commas; "close" asks the window to close, as a window manager
//       does) waits until the window shows EXPECTED_DIR/glimra-NNN.png
//       (scaled to the window, proportions kept), and presses the key
//       through the XTest extension. A step "resize:WxH" resizes the window
//       instead, and the same screen must then fill it. A screen that does
//       not come is saved as EXPECTED_DIR/window-NNN.png and the run fails.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  }
};

std::optional<Picture> ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  Picture picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return std::nullopt;
  return picture;
}

bool WritePng(const Picture& picture, const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The first window whose title begins with `prefix`, and its title.
Window FindWindow(Display* display, Window parent, const char* prefix, std::string* title) {
  Window root, up, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name != nullptr) {
      if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) {
        found = children[i];
        *title = name;
      }
      XFree(name);
    }
    if (found == 0) found = FindWindow(display, children[i], prefix, title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

int Shift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// What the window shows, read from the screen; nothing while it is not
// mapped.
std::optional<Picture> Capture(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  Window root = DefaultRootWindow(display), child;
  int x, y;
  XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
  XImage* image =
      XGetImage(display, root, x, y, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  Picture picture;
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  const int rs = Shift(image->red_mask), gs = Shift(image->green_mask),
            bs = Shift(image->blue_mask);
  for (int j = 0; j < picture.height; ++j) {
    for (int i = 0; i < picture.width; ++i) {
      unsigned long pixel = XGetPixel(image, i, j);
      uint8_t* p = &picture.rgb[(static_cast<size_t>(j) * picture.width + i) * 3];
      p[0] = (pixel & image->red_mask) >> rs;
      p[1] = (pixel & image->green_mask) >> gs;
      p[2] = (pixel & image->blue_mask) >> bs;
    }
  }
  XDestroyImage(image);
  return picture;
}

// Empty when the window shows the expected screen as large as its
// proportions allow in the window, centred, with black bars beside or above
// it; else what differs. Each dot is looked at in a window pixel that lies
// wholly inside it, so that any scale of 1 or more can be checked.
std::string Compare(const Picture& window, const Picture& expected) {
  const std::string sizes = "window " + std::to_string(window.width) + "x" +
                            std::to_string(window.height) + " for a screen of " +
                            std::to_string(expected.width) + "x" + std::to_string(expected.height);
  if (expected.width == 0 || window.width < expected.width || window.height < expected.height) {
    return sizes;
  }
  // The screen shows no black (colour 0 is the blue background): the
  // picture is what is not black.
  int left = window.width, right = -1, top = window.height, bottom = -1;
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      if (window.At(x, y) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return sizes + ": all black";
  const int width = right - left + 1, height = bottom - top + 1;
  const bool full_width = width == window.width, full_height = height == window.height;
  const double scale =
      full_width ? double(width) / expected.width : double(height) / expected.height;
  const int want_width = full_width ? window.width : int(expected.width * scale);
  const int want_height = full_height ? window.height : int(expected.height * scale);
  if ((!full_width && !full_height) || std::abs(width - want_width) > 1 ||
      std::abs(height - want_height) > 1 || std::abs(2 * left - (window.width - width)) > 1 ||
      std::abs(2 * top - (window.height - height)) > 1) {
    char text[160];
    std::snprintf(text, sizeof text, ": the picture is %dx%d at %d,%d", width, height, left, top);
    return sizes + text;
  }
  // The window pixel wholly inside dot `d` along one axis that lies nearest
  // its middle, with a fifth of a pixel to spare on either side (renderers
  // round differently); -1 when there is none at this scale.
  auto inside = [scale](int start, int d) {
    const double from = start + d * scale + 0.2, to = start + (d + 1) * scale - 0.2;
    const int p = int(std::floor(start + (d + 0.5) * scale));
    if (p >= from && p + 1 <= to) return p;
    if (p + 1 >= from && p + 2 <= to) return p + 1;
    if (p - 1 >= from && p <= to) return p - 1;
    return -1;
  };
  for (int y = 0; y < expected.height; ++y) {
    const int wy = inside(top, y);
    if (wy < 0) continue;
    for (int x = 0; x < expected.width; ++x) {
      const int wx = inside(left, x);
      if (wx < 0) continue;
      if (window.At(wx, wy) != expected.At(x, y)) {
        char text[128];
        std::snprintf(text, sizeof text, ": pixel %d,%d is %06X, the screen shows %06X at %d,%d",
                      wx, wy, window.At(wx, wy), expected.At(x, y), x, y);
        return sizes + text;
      }
    }
  }
  return "";
}

// A step "resize:WxH" resizes the window to W x H window pixels.
bool ResizeStep(const std::string& step, int* width, int* height) {
  return std::sscanf(step.c_str(), "resize:%dx%d", width, height) == 2 && *width > 0 && *height > 0;
}

KeySym KeyOf(const std::string& name) {
  if (name == "pgdn") return XK_Next;
  if (name == "pgup") return XK_Prior;
  if (name == "space") return XK_space;
  if (name == "esc") return XK_Escape;
  if (name == "close") return XK_VoidSymbol;
  return NoSymbol;
}

int Run(const std::string& dir, const std::string& key_list, int timeout_seconds) {
  std::vector<std::string> keys;
  for (size_t start = 0; start <= key_list.size();) {
    size_t comma = key_list.find(',', start);
    if (comma == std::string::npos) comma = key_list.size();
    keys.push_back(key_list.substr(start, comma - start));
    int w, h;
    if (KeyOf(keys.back()) == NoSymbol && !ResizeStep(keys.back(), &w, &h)) {
      std::fprintf(stderr, "xdrive: unknown key %s\n", keys.back().c_str());
      return 2;
    }
    start = comma + 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "xdrive: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreXErrors);
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "xdrive: the display has no XTest extension\n");
    return 1;
  }
  const auto timeout = std::chrono::seconds(timeout_seconds);
  auto deadline = Clock::now() + timeout;
  Window window = 0;
  std::string title;
  while ((window = FindWindow(display, DefaultRootWindow(display), "Glimra", &title)) == 0) {
    if (Clock::now() > deadline) {
      std::fprintf(stderr, "xdrive: no window \"Glimra...\" came up\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::printf("window title: %s\n", title.c_str());
  size_t screen = 0;  // the headless picture that the window must show
  for (size_t i = 0; i < keys.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%03zu.png", screen);
    auto expected = ReadPng(dir + "/glimra-" + name);
    if (!expected) {
      std::fprintf(stderr, "xdrive: cannot read %s/glimra-%s\n", dir.c_str(), name);
      return 1;
    }
    deadline = Clock::now() + timeout;
    std::string difference = "the window is not shown";
    std::optional<Picture> shown;
    while (true) {
      shown = Capture(display, window);
      if (!shown) {
        // The window may have been replaced by another of the same title.
        std::string again;
        if (Window other = FindWindow(display, DefaultRootWindow(display), "Glimra", &again)) {
          window = other;
          shown = Capture(display, window);
        }
      }
      if (shown) difference = Compare(*shown, *expected);
      if (shown && difference.empty()) break;
      if (Clock::now() > deadline) {
        if (shown) WritePng(*shown, dir + "/window-" + name);
        std::fprintf(stderr, "xdrive: screen %zu (before %s): %s\n", screen, keys[i].c_str(),
                     difference.c_str());
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::printf("screen %zu matches (%dx%d window); %s\n", screen, shown->width, shown->height,
                keys[i].c_str());
    std::fflush(stdout);
    int width, height;
    if (ResizeStep(keys[i], &width, &height)) {
      // The same screen next, at the new size.
      XResizeWindow(display, window, width, height);
      XSync(display, False);
      deadline = Clock::now() + timeout;
      XWindowAttributes attributes;
      while (XGetWindowAttributes(display, window, &attributes) &&
             (attributes.width != width || attributes.height != height)) {
        if (Clock::now() > deadline) {
          std::fprintf(stderr, "xdrive: the window stays %dx%d\n", attributes.width,
                       attributes.height);
          return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      continue;
    }
    ++screen;
    if (keys[i] == "close") {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, window, False, NoEventMask, &event);
      XSync(display, False);
      continue;
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    KeyCode code = XKeysymToKeycode(display, KeyOf(keys[i]));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
  }
  XCloseDisplay(display);
  return 0;
}

// Glyph k of block b: a frame one dot inside the cell, and inside it the
// bits of b and k as rows of dots.
int MakeFont(const std::string& path, int size, int blocks) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 1;
  const int row_bytes = size / 8;
  std::vector<uint8_t> record(size * row_bytes);
  for (int b = 1; b <= blocks; ++b) {
    for (int k = 1; k <= 94; ++k) {
      std::fill(record.begin(), record.end(), 0);
      auto set = [&](int x, int y) { record[y * row_bytes + x / 8] |= 0x80 >> (x % 8); };
      for (int i = 1; i < size - 1; ++i) {
        set(i, 1);
        set(i, size - 2);
        set(1, i);
        set(size - 2, i);
      }
      for (int bit = 0; bit < 8; ++bit) {
        for (int d = 0; d < size / 12; ++d) {
          if (k & (1 << bit)) set(3 + bit * (size - 6) / 8, 3 + d);
          if (b & (1 << bit)) set(3 + bit * (size - 6) / 8, size - 4 - d);
        }
      }
      std::fwrite(record.data(), 1, record.size(), out);
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "make-font") {
    return MakeFont(args[1], std::atoi(args[2].c_str()), std::atoi(args[3].c_str()));
  }
  if ((args.size() == 3 || args.size() == 4) && args[0] == "run") {
    return Run(args[1], args[2], args.size() == 4 ? std::atoi(args[3].c_str()) : 30);
  }
  std::fprintf(stderr,
               "usage: glimra_xdrive make-font PATH SIZE BLOCKS\n"
               "       glimra_xdrive run EXPECTED_DIR KEYS [TIMEOUT_SECONDS]\n");
  return 2;
}
