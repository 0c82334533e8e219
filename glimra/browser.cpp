#include "glimra/browser.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "common/font_format/glyph_record.h"
#include "common/text_util.h"
#include "common/unicode/utf8.h"

namespace tv::glimra {

namespace {

// The characters of the PC character set (code page 437) from 0x80 on.
constexpr char16_t kPcHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// A UTF-8 name as bytes of the PC character set, one per character: "?"
// for a character the set lacks, a control character or bytes that are
// not UTF-8.
std::string PcCharacters(std::string_view utf8) {
  std::string out;
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const tv::unicode::Decoded d = tv::unicode::DecodeUtf8AtEnd(p, end);
    p += d.length > 0 ? d.length : 1;
    char byte = '?';
    if (d.valid && d.code >= 0x20 && d.code < 0x7F) {
      byte = static_cast<char>(d.code);
    } else if (d.valid && d.code >= 0x80) {
      for (int i = 0; i < 128; ++i) {
        if (kPcHighHalf[i] == d.code) byte = static_cast<char>(0x80 + i);
      }
    }
    out += byte;
  }
  return out;
}

}  // namespace

namespace {

constexpr int kEsc = platform::kKeyEsc;
constexpr int kSpace = 32;
constexpr int kBeepHertz = 500;
constexpr int kBeepMilliseconds = 10;

constexpr int kTitleColour = 10;    // light green
constexpr int kKeyHelpColour = 11;  // light cyan
constexpr int kLabelColour = 14;    // yellow
constexpr int kBlue = 1;

using tv::font_format::RecordBytes;

int BufferIndex(int font_size) { return font_size == 16 ? 0 : font_size == 24 ? 1 : 2; }

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  BrowserSettings& s = result.settings;
  for (const std::string& arg : args) {
    std::string text = tv::UpperCase(arg);
    if (text.starts_with("-S")) {
      std::optional<int32_t> size = tv::ParseInteger(std::string_view(text).substr(2));
      if (!size || (*size != 16 && *size != 24 && *size != 48)) {
        result.fatal_message = "Invalid font size";
        return result;
      }
      s.FontSize = static_cast<uint8_t>(*size);
      s.BlockSize = static_cast<uint16_t>(kGlyphsPerBlock * RecordBytes(*size));
    } else if (text.starts_with("-H")) {
      std::optional<int32_t> header = tv::ParseInteger(std::string_view(text).substr(2));
      if (!header || *header < 0) {
        result.fatal_message = "Invalid header size";
        return result;
      }
      s.HeaderSize = *header;
    } else {
      s.FontFileName = text;  // a path: no length limit of its own
    }
  }
  if (s.FontFileName.empty()) result.fatal_message = kUsageText;
  return result;
}

Browser::Browser(BrowserIo io) : io_(std::move(io)) {
  buffers_[0].assign(kGlyphsPerBlock * RecordBytes(16), 0);
  buffers_[1].assign(kGlyphsPerBlock * RecordBytes(24), 0);
  // Room for 100 records, so that the second half of a block shows six
  // empty cells after glyph 94.
  buffers_[2].assign(100 * RecordBytes(48), 0);
}

std::vector<uint8_t>& Browser::Buffer() { return buffers_[BufferIndex(settings_.FontSize)]; }

void Browser::EndWith(std::string_view message) {
  io_.console.Write(message);
  io_.console.Write("\n\r\n");
}

void Browser::Beep() { io_.speaker.Tone(kBeepHertz, kBeepMilliseconds); }

int Browser::Run(const std::vector<std::string>& args) {
  io_.console.Write(kBanner);
  io_.console.Write("\r\n");
  io_.console.Write("Chinese bitmap font browser for EGA/VGA\n\r\n");

  CommandLine command_line = ReadCommandLine(args);
  if (command_line.fatal_message) {
    EndWith(*command_line.fatal_message);
    return 0;
  }
  settings_ = command_line.settings;

  std::string path =
      io_.resolve_path ? io_.resolve_path(settings_.FontFileName) : settings_.FontFileName;
  opened_path_ = path;
  if (!file_.Open(path)) {
    EndWith("Can't open font: " + settings_.FontFileName);
    return 0;
  }
  if (std::optional<std::string> damaged = ReadUnicodeIndex()) {
    file_.Close();
    EndWith(*damaged);
    return 0;
  }
  if (!unicode_ && !file_.Seek(settings_.HeaderSize)) {
    EndWith("Can't open font: " + settings_.FontFileName);
    return 0;
  }
  if (!SetUpScreen()) {
    file_.Close();
    EndWith("Glimra requires EGA or VGA");
    return 0;
  }
  incoming_ = Buffer();
  block_ = 1;
  ReadBlock();
  KeyLoop();
  file_.Close();
  io_.display.SetVideoMode(kTextMode);
  return 0;
}

std::optional<std::string> Browser::ReadUnicodeIndex() {
  uint8_t magic[tv::font_format::kUnicodeFontMagic.size()];
  if (!file_.Seek(0) || file_.Read(magic, sizeof magic) != sizeof magic ||
      !tv::font_format::HasUnicodeFontMagic(magic)) {
    return std::nullopt;  // a file in GB2312 order
  }
  auto index = tv::font_format::UnicodeFontIndex::Read(file_.Descriptor());
  if (!index) return "Can't open font: " + settings_.FontFileName + " (" + index.error() + ")";
  // The file knows its glyph size; -s and -h are for files in GB2312 order.
  // Glyphs of 96 dots are shown halved, as 48-dot ones fill the window.
  settings_.FontSize = static_cast<uint8_t>(std::min(index->glyph_size(), 48));
  settings_.BlockSize = static_cast<uint16_t>(kGlyphsPerBlock * RecordBytes(settings_.FontSize));
  unicode_ = std::move(*index);
  return std::nullopt;
}

bool Browser::SetUpScreen() {
  DisplayModel& d = io_.display;
  d.SetVideoMode(kVgaMode);
  bool vga = d.VideoMode() == kVgaMode;
  if (vga) {
    cell_height_ = 16;
    rows_ = 30;
  } else {
    d.SetVideoMode(kEgaMode);
    if (d.VideoMode() != kEgaMode) {
      d.SetVideoMode(kTextMode);
      return false;
    }
    cell_height_ = 14;
    rows_ = 25;
  }
  d.SetBackground(kBlue);

  // The frame: the top line of text row 2 and the bottom line of the row
  // above the last.
  for (int line : {cell_height_, cell_height_ * (rows_ - 1) - 1}) {
    for (int i = 0; i < kLineBytes; ++i) d.StoreByte(line * kLineBytes + i, 0xFF);
  }

  const std::string size = std::to_string(settings_.FontSize);
  d.WriteText(1, rows_, kBanner, kTitleColour);
  d.WriteText(1, 1, std::string(vga ? "V" : "E") + "GA: " + size + "x" + size, kTitleColour);
  std::string keys = "Keys: Esc, PgUp, PgDn";
  if (settings_.FontSize == 48) keys += ", Space";
  d.WriteText(kTextColumns - static_cast<int>(keys.size()), rows_, keys, kKeyHelpColour);

  // "Font: " and the name, centred on column 38, but never over the size
  // label and the blank after it; a name too long for the rest of the row
  // shows "..." and as much of its end (the file's own name) as fits.
  // The name is UTF-8 (as file names are): drawn character by character in
  // the PC character set, "?" for one it lacks, and cut between characters.
  const std::string name = PcCharacters(settings_.FontFileName);
  constexpr int kFirstNameColumn = 12;  // after "VGA: 24x24" and a blank
  constexpr size_t kRoom = kTextColumns - kFirstNameColumn + 1;
  int column = std::max(kFirstNameColumn, 35 - static_cast<int>(name.size()) / 2);
  std::string text = "Font: " + name;
  if (text.size() > kRoom) {
    text = "Font: ..." + name.substr(name.size() - (kRoom - 9));
  }
  d.WriteText(column, 1, text, kLabelColour);
  return true;
}

void Browser::KeyLoop() {
  while (true) {
    int key = io_.keyboard.ReadKey();
    if (key == kEsc) return;
    if (key == 0) {
      int scan = io_.keyboard.ReadKey();
      if (scan == platform::kScanPgDn) {
        // In a file in GB2312 order the block number is 8 bits wide:
        // there is no block after 255.
        if (!unicode_ && block_ == 255) {
          Beep();
        } else {
          ++block_;
          ReadBlock();
        }
      } else if (scan == platform::kScanPgUp) {
        if (block_ > 1) {
          --block_;
          ReadBlock();
        } else {
          Beep();
        }
      }
    } else if (key == kSpace && settings_.FontSize == 48) {
      second_half_ = !second_half_;
      Draw();
    }
  }
}

void Browser::ReadBlock() {
  second_half_ = false;
  bool whole = false;
  if (unicode_) {
    whole = ReadUnicodeBlock();
  } else {
    const int64_t position =
        int64_t{settings_.HeaderSize} + (int64_t{block_} - 1) * settings_.BlockSize;
    if (file_.Seek(position)) {
      whole = file_.Read(incoming_.data(), settings_.BlockSize) == settings_.BlockSize;
    }
  }
  if (whole) {
    std::swap(incoming_, Buffer());
  } else {
    --block_;
    Beep();
  }
  Draw();
}

bool Browser::ReadUnicodeBlock() {
  const int64_t first = (int64_t{block_} - 1) * kGlyphsPerBlock;
  const int64_t count = unicode_->glyph_count();
  if (block_ < 1 || first >= count) return false;
  // The last block may hold fewer glyphs: its other cells stay empty.
  const int glyphs = static_cast<int>(std::min<int64_t>(kGlyphsPerBlock, count - first));
  std::fill(incoming_.begin(), incoming_.end(), 0);
  if (!unicode_->compressed()) {
    const size_t bytes = static_cast<size_t>(glyphs) * unicode_->record_bytes();
    return file_.Seek(unicode_->RecordPosition(static_cast<uint32_t>(first))) &&
           file_.Read(incoming_.data(), bytes) == static_cast<int64_t>(bytes);
  }
  // Stored compressed: each record read and unpacked (and halved from 96
  // dots).
  const int size = unicode_->glyph_size();
  const size_t shown_bytes = RecordBytes(settings_.FontSize);
  std::vector<uint8_t> stored;
  tv::font_format::FineGlyph record{};
  for (int k = 0; k < glyphs; ++k) {
    const uint32_t i = static_cast<uint32_t>(first + k);
    stored.resize(static_cast<size_t>(unicode_->StoredBytes(i)));
    if (!file_.Seek(unicode_->RecordPosition(i)) ||
        file_.Read(stored.data(), stored.size()) != static_cast<int64_t>(stored.size()) ||
        !tv::font_format::UnpackRecord(stored, size, record.data())) {
      return false;
    }
    uint8_t* into = incoming_.data() + k * shown_bytes;
    if (size == tv::font_format::kFineGlyphSize) {
      tv::font_format::LargeGlyph halved;
      tv::font_format::HalveGlyph(record, halved);
      std::copy(halved.begin(), halved.end(), into);
    } else {
      std::copy(record.begin(), record.begin() + static_cast<long>(shown_bytes), into);
    }
  }
  return true;
}

void Browser::DrawGrid(const uint8_t* records, int count, int x0, int y0, int step_x, int step_y) {
  const int size = settings_.FontSize;
  const int row_bytes = size / 8;
  for (int k = 0; k < count; ++k) {
    const uint8_t* record = records + k * RecordBytes(size);
    const int x = x0 + (k % 10) * step_x;
    const int y = y0 + (k / 10) * step_y;
    for (int row = 0; row < size; ++row) {
      const uint32_t offset = (y + row) * kLineBytes + x / 8;
      for (int b = 0; b < row_bytes; ++b)
        io_.display.StoreByte(offset + b, record[row * row_bytes + b]);
    }
  }
}

void Browser::Draw() {
  std::string label = "Block ";
  if (unicode_ && block_ >= 1) {
    // The block's first code point where a block number would be.
    label += tv::font_format::CodePointName(
        unicode_->code_points()[static_cast<size_t>(block_ - 1) * kGlyphsPerBlock]);
  } else {
    char number[16];
    std::snprintf(number, sizeof number, "%2d", block_);
    label += number;
  }
  label += ": ";
  label += settings_.FontSize == 48 ? (second_half_ ? "[51-94]" : "[01-50]") : "[1-94]";
  // A code point label shorter than the one before it blanks the rest:
  // "Block U+10FFFF: [01-50]" is the longest.
  if (unicode_) label.resize(std::max<size_t>(label.size(), 23), ' ');
  const int h = cell_height_;
  if (settings_.FontSize == 48) {
    io_.display.WriteText(5, 3, label, kLabelColour);
    const uint8_t* records = Buffer().data() + (second_half_ ? 50 : 0) * RecordBytes(48);
    DrawGrid(records, 50, 32, 3 * h + 8, 56, 56);
  } else {
    io_.display.WriteText(5, 3, label, kLabelColour);
    DrawGrid(Buffer().data(), kGlyphsPerBlock, 32, 4 * h - 10, 32, 26);
  }
}

}  // namespace tv::glimra
