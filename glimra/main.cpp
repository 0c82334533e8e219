// glimra: shows the glyphs of a Chinese bitmap font file, a block of 94 at a
// time, in a window; without a display (or with GLIMRA_HEADLESS=DIRECTORY)
// it writes each screen to a new PNG file in that directory (the current
// one when no display was found), names each file on standard error, and
// reads its keys from GLIMRA_KEYS or the terminal.
//
// The program ends with 0 at every end of its own, its error messages
// included; the headless mode's own failures (a GLIMRA_* value that does not
// parse, a picture that cannot be written) end with 2.
//
// Environment:
//   GLIMRA_HEADLESS=DIR   no window: the screens go to DIR/glimra-NNN.png,
//                         numbered on after the pictures already there
//   GLIMRA_KEYS=LIST      headless keys, e.g. "pgdn,space,esc" (then Esc);
//                         without it, headless keys come from the terminal
//   GLIMRA_ADAPTER=VGA|EGA|NONE   the video adapter to stand in for
//   GLIMRA_SCALE=N        window pixels per dot (default: 2 where it fits)

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/keyboard.h"
#include "common/platform/program_exit.h"
#include "common/platform/speaker.h"
#include "common/text_util.h"
#include "glimra/browser.h"
#include "glimra/png_backend.h"
#if GLIMRA_WINDOW
#include "glimra/sdl_backend.h"
#endif

namespace {

class StdoutConsole : public tv::glimra::ConsoleOut {
 public:
  // A console that cannot be written is a run-time error stop.
  void Write(std::string_view bytes) override {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
      tv::platform::RunTimeErrorStop(tv::platform::kDiskWriteError, "writing the console");
    }
  }
};

// Picks the back end at the first key read, that is once the graphics
// screen is up: the window when a display can be had and headless output
// is not asked for, else PNG files, of which standard error is told.
class ChosenKeyboard : public tv::platform::Keyboard {
 public:
  ChosenKeyboard(const tv::glimra::DisplayModel& display, const char* headless_dir,
                 std::optional<std::deque<int>> keys, int scale)
      : display_(display),
        headless_(headless_dir != nullptr),
        directory_(headless_dir ? headless_dir : ""),
        keys_(std::move(keys)),
        scale_(scale) {}

  // The window's title, asked for when the window opens.
  void SetTitle(std::function<std::string()> title) { title_ = std::move(title); }

  int ReadKey() override { return Chosen().ReadKey(); }
  void Flush() override { Chosen().Flush(); }

 private:
  tv::platform::Keyboard& Chosen() {
    if (!chosen_) {
      std::string why_not;
#if GLIMRA_WINDOW
      if (!headless_) {
        chosen_ =
            tv::glimra::SdlWindow::Open(display_, scale_, title_ ? title_() : "Glimra", &why_not);
      }
#else
      why_not = "built without a window";
#endif
      if (!chosen_) {
        std::unique_ptr<tv::platform::Keyboard> keys;
        if (keys_) {
          keys = std::make_unique<tv::glimra::KeyListKeyboard>(std::move(*keys_));
        } else {
          // As any program run from a terminal: Ctrl-C ends it, Ctrl-Z
          // suspends it.
          keys = tv::platform::MakeTerminalKeyboard(tv::platform::SignalKeys::kAsSignals);
        }
        const std::string where = directory_.empty() ? "the current directory" : directory_;
        if (headless_) {
          std::fprintf(stderr, "glimra: the screens go to PNG files in %s\n", where.c_str());
        } else {
          std::fprintf(stderr, "glimra: %s; the screens go to PNG files in %s\n", why_not.c_str(),
                       where.c_str());
        }
        chosen_ = std::make_unique<tv::glimra::PngSnapshotKeyboard>(
            display_, directory_, std::move(keys), [](const std::string& path) {
              std::fprintf(stderr, "glimra: screen written to %s\n", path.c_str());
            });
      }
    }
    return *chosen_;
  }

  const tv::glimra::DisplayModel& display_;
  bool headless_;
  std::string directory_;
  std::optional<std::deque<int>> keys_;
  int scale_;
  std::function<std::string()> title_;
  std::unique_ptr<tv::platform::Keyboard> chosen_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);

  std::optional<std::deque<int>> keys;
  if (const char* list = std::getenv("GLIMRA_KEYS")) {
    auto parsed = tv::glimra::ParseKeyList(list);
    if (!parsed) {
      std::fprintf(stderr,
                   "glimra: GLIMRA_KEYS holds a key that is not esc, pgup, pgdn, space or a "
                   "code 1..255: %s\n",
                   list);
      return 2;
    }
    keys = std::move(parsed);
  }
  tv::glimra::Adapter adapter = tv::glimra::Adapter::kVga;
  if (const char* name = std::getenv("GLIMRA_ADAPTER")) {
    std::string upper = tv::UpperCase(name);
    if (upper == "EGA") {
      adapter = tv::glimra::Adapter::kEga;
    } else if (upper == "NONE") {
      adapter = tv::glimra::Adapter::kNone;
    } else if (upper != "VGA") {
      std::fprintf(stderr, "glimra: GLIMRA_ADAPTER is VGA, EGA or NONE, not %s\n", name);
      return 2;
    }
  }
  int scale = 0;
  if (const char* text = std::getenv("GLIMRA_SCALE")) {
    auto value = tv::ParseInteger(text);
    if (!value || *value < 1 || *value > 8) {
      std::fprintf(stderr, "glimra: GLIMRA_SCALE is a number 1..8, not %s\n", text);
      return 2;
    }
    scale = *value;
  }

  StdoutConsole console;
  tv::glimra::DisplayModel display(adapter);
  ChosenKeyboard keyboard(display, std::getenv("GLIMRA_HEADLESS"), std::move(keys), scale);
#if GLIMRA_WINDOW
  tv::glimra::SdlSpeaker speaker;
#else
  // Built without the window: the beep is the terminal's bell.
  std::unique_ptr<tv::platform::Speaker> bell = tv::platform::MakeTerminalSpeaker(1);
  tv::platform::Speaker& speaker = *bell;
#endif
  tv::glimra::Browser browser({console, display, keyboard, speaker, [](const std::string& name) {
                                 return tv::platform::ResolveExistingPath(name);
                               }});
  keyboard.SetTitle([&browser] { return "Glimra - " + browser.OpenedPath(); });
  try {
    return browser.Run(args);
  } catch (const tv::platform::ProgramExit& exit) {
    return exit.code;
  }
}
