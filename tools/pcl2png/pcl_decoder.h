// A decoder of the PCL that the print driver sends: it plays the printer.
// It follows the set-up, the soft-font headers and character downloads, the
// ASCII font macro, the font selections, the cursor and line commands, and rebuilds every page as
// lines of text (ASCII bytes, and for each Chinese character the GbCode its glyph shows), together
// with the 48 x 48 bitmap the printer would draw for each Chinese character (sent as a bitmap or as
// compressed rows). What it cannot follow, or what a printer would not accept, is listed in
// errors().
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::pcl2png {

using Glyph48 = std::array<uint8_t, 288>;

struct PrintedChinese {
  int font_id = 0;
  int char_code = 0;
  Glyph48 glyph{};
  std::optional<uint16_t> shown;  // the code the glyph shows, when identified
};

// One character as the printer placed it: the cursor when it came, in dots
// from the left edge of the logical page and from the top of the page; the
// cursor is on the character's baseline, at its left.
struct PrintedMark {
  int x = 0;
  int y = 0;
  bool chinese = false;
  uint8_t byte = 0;          // the byte sent
  size_t chinese_index = 0;  // into DecodedPage::chinese, for a Chinese character
};

struct DecodedPage {
  // Lines ended by LF; a last line ended only by CR before the form feed is
  // included too. Chinese characters appear as their two GB bytes, or as
  // "\xFF\xFF" when the glyph could not be identified.
  std::vector<std::string> lines;
  std::vector<PrintedChinese> chinese;  // in print order
  int line_ends = 0;                    // LF bytes on the page
  std::vector<int> vertical_positions;  // values of "\e*p#Y"
  std::vector<PrintedMark> marks;       // every printed character, in print order
};

// One PCL command as sent: the parameterized and group characters (0 when
// absent), the command letter in upper case, and its value text.
struct PclCommand {
  char parameterized = 0;
  char group = 0;
  char letter = 0;
  std::string value;
  size_t pages_before = 0;  // pages completed when it came
  bool operator==(const PclCommand&) const = default;
};

class PclDecoder {
 public:
  // Tells which GbCode a downloaded glyph shows (synthetic test fonts draw
  // their own code); may be empty.
  using GlyphIdentifier = std::function<std::optional<uint16_t>(const Glyph48&)>;

  explicit PclDecoder(GlyphIdentifier identify = nullptr) : identify_(std::move(identify)) {}

  // Decodes a whole stream from its first byte.
  void Decode(std::string_view stream);

  const std::vector<DecodedPage>& pages() const { return pages_; }
  const std::vector<std::string>& errors() const { return errors_; }
  const std::vector<PclCommand>& commands() const { return commands_; }
  // Soft fonts created by headers; and the glyph downloads seen.
  int soft_fonts() const { return static_cast<int>(fonts_.size()); }
  int downloads() const { return downloads_; }
  // Of those, the ones sent as compressed rows (class 2).
  int compressed_downloads() const { return compressed_downloads_; }
  int resets() const { return resets_; }
  // The page orientation last selected ("\e&l1O": landscape); glyphs of
  // landscape fonts are kept turned back upright.
  bool landscape() const { return landscape_; }
  char ascii_typeface() const { return ascii_typeface_; }
  // Text after the last form feed (should be empty at the end of a job).
  const std::string& pending_line() const { return line_; }

 private:
  enum class Primary { kNone, kAscii, kSoft };

  void Run(std::string_view s, int depth);
  // Runs one command; may consume binary data after it from s at *i.
  void Execute(const PclCommand& cmd, std::string_view s, size_t* i, int depth);
  // Each kind of command: the macros, the font selection, the soft fonts'
  // headers and characters, the cursor and page set-up. False when `cmd`
  // is not of that kind.
  bool ExecuteMacro(const PclCommand& cmd, std::string_view s, size_t* i, int depth);
  bool ExecuteFontSelection(const PclCommand& cmd);
  bool ExecuteSoftFontData(const PclCommand& cmd, std::string_view s, size_t* i);
  bool ExecuteMotion(const PclCommand& cmd);
  // A soft-font header into the font of the last font ID; a character
  // descriptor and its dots into that font at the last character code.
  void SoftFontHeader(std::string_view data);
  void CharacterData(std::string_view data);
  // The n bytes of binary data at *i, past which *i moves; nothing (and an
  // error) when the stream ends first.
  std::optional<std::string_view> TakeData(std::string_view s, size_t* i, size_t n);
  void PrintByte(uint8_t b);
  void EndPage();
  void ResetCursor();
  void LineFeed() { y_ += vmi_; }
  void Error(std::string what) { errors_.push_back(std::move(what)); }

  GlyphIdentifier identify_;
  std::vector<DecodedPage> pages_;
  DecodedPage page_;
  std::string line_;
  bool line_has_cr_ = false;
  std::vector<std::string> errors_;
  std::vector<PclCommand> commands_;

  struct SoftFont {
    std::map<int, Glyph48> glyphs;
    bool landscape = false;
  };
  std::map<int, SoftFont> fonts_;
  std::map<int, std::string> macros_;
  int font_id_ = 0;
  int char_code_ = 0;
  int macro_id_ = 0;
  int downloads_ = 0;
  int compressed_downloads_ = 0;
  bool landscape_ = false;
  int resets_ = 0;
  Primary primary_ = Primary::kNone;
  int primary_soft_ = 0;
  int secondary_soft_ = 0;  // 0: none selected
  // The ASCII font stands as the secondary font (selected by its
  // characteristics or by a font ID given to it).
  bool secondary_ascii_ = false;
  // The secondary font's pitch (characters per inch; 0: never given).
  double secondary_pitch_ = 0;
  // Font IDs given to the ASCII font ("\e*c#d6F").
  std::map<int, bool> ascii_ids_;
  // Blank characters of the soft fonts: (font ID, code) -> advance in dots.
  std::map<std::pair<int, int>, double> blanks_;
  // "\e&k2G" or 3: a line feed returns the carriage too.
  bool lf_returns_ = false;
  bool shifted_out_ = false;
  char ascii_typeface_ = 0;

  // The cursor and the motion settings, in dots (300 per inch). A logical
  // page of US Letter in portrait is 2400 dots wide; the top margin is half
  // an inch and the first line's baseline three quarters of a line below it.
  static constexpr double kLogicalWidth = 2400;
  static constexpr double kTopMargin = 150;
  double x_ = 0;
  double y_ = kTopMargin + 0.75 * 50;
  double hmi_ = 30;  // 10 characters per inch
  double vmi_ = 50;  // 6 lines per inch
  double left_margin_ = 0;
  bool wrap_ = false;
};

}  // namespace tv::pcl2png
