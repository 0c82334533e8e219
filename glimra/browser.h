// The font browser: its command line, its console messages, and the key
// loop that reads a font file a block of 94 glyphs at a time and draws it on
// the graphics screen. A font file in GB2312 order is read as runs of 94
// records after the header; a Unicode font file (told by its magic string)
// as its glyphs in code-point order, 94 to a block, the last block perhaps
// shorter, each block labelled with its first code point.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/font_format/unicode_font.h"
#include "common/platform/keyboard.h"
#include "common/platform/speaker.h"
#include "glimra/display_model.h"
#include "glimra/font_file.h"

namespace tv::glimra {

inline constexpr char kBanner[] = "Glimra v1.5";
inline constexpr char kUsageText[] =
    "Usage: glimra [-s24|48|16] [-h#] file\r\n"
    "where: -s24 = 24x24; -s48 = 48x48; -s16 = 16x16 (default=24x24)\r\n"
    "       -h#  = header size in bytes (default=0)\r\n"
    "       file = Chinese font file";
inline constexpr int kGlyphsPerBlock = 94;

struct BrowserSettings {
  uint8_t FontSize = 24;      // dots per side: 16, 24 or 48
  uint16_t BlockSize = 6768;  // 94 records
  int32_t HeaderSize = 0;     // bytes before the first record
  std::string FontFileName;   // upper-cased; found ignoring case
};

// The command line read: the settings, or the message that ends the program
// ("Invalid font size", "Invalid header size" or the usage text).
struct CommandLine {
  BrowserSettings settings;
  std::optional<std::string> fatal_message;
};
CommandLine ReadCommandLine(const std::vector<std::string>& args);

// Where the console text goes (before and after the graphics screen).
class ConsoleOut {
 public:
  virtual ~ConsoleOut() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// What the browser works with: the console, the screen, the keys, the
// speaker, and the mapping of the (upper-cased) file name to a path of the
// file system (none: the name as it stands).
struct BrowserIo {
  ConsoleOut& console;
  DisplayModel& display;
  platform::Keyboard& keyboard;
  platform::Speaker& speaker;
  std::function<std::string(const std::string&)> resolve_path;
};

class Browser {
 public:
  explicit Browser(BrowserIo io);

  // Runs the program on its arguments (the program name left out) and
  // returns its exit code, which is 0 at every end.
  int Run(const std::vector<std::string>& args);

  // The state, for tests.
  int BlockNumber() const { return block_; }
  bool IsUnicodeFont() const { return unicode_.has_value(); }
  const BrowserSettings& Settings() const { return settings_; }
  // The path of the font file as opened (empty before).
  const std::string& OpenedPath() const { return opened_path_; }

 private:
  void EndWith(std::string_view message);
  // Tells a Unicode font file by its magic string and reads its index; the
  // message that ends the program when its header or table is damaged.
  std::optional<std::string> ReadUnicodeIndex();
  bool SetUpScreen();
  void KeyLoop();
  void ReadBlock();
  bool ReadUnicodeBlock();
  void Draw();
  void DrawGrid(const uint8_t* records, int count, int x0, int y0, int step_x, int step_y);
  void Beep();
  std::vector<uint8_t>& Buffer();

  BrowserIo io_;
  BrowserSettings settings_;
  FontFile file_;
  std::string opened_path_;
  std::optional<tv::font_format::UnicodeFontIndex> unicode_;
  // The block on the screen: 8 bits wide for a file in GB2312 order (no
  // block after 255), up to the last block of a Unicode font file.
  int block_ = 1;
  bool second_half_ = false;
  int cell_height_ = 16;
  int rows_ = 30;
  // The glyph buffer of each size (index 0: 16, 1: 24, 2: 48), and the one
  // a block is read into before it takes the buffer's place, so that a
  // block that cannot be read whole leaves the block on the screen intact.
  std::array<std::vector<uint8_t>, 3> buffers_;
  std::vector<uint8_t> incoming_;
};

}  // namespace tv::glimra
