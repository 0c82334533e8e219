// The Chinese bitmap font file: glyph records of 24 x 24 or 48 x 48 dots in
// GB2312 order after a header, with or without GB rows 10..15. Each glyph
// the printer needs is read when it is downloaded, from a read-only memory
// map of the file (no system call per glyph; the pages the kernel shares
// with its file cache, not a copy) or, for a file that cannot be mapped,
// with one positioned read. Each is sent as a 48 x 48 dot
// character download (24 x 24 glyphs doubled by shifts, bit by bit), framed
// by the PCL module.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/expected.h"
#include "common/font_format/glyph_record.h"
#include "common/font_format/unicode_font.h"
#include "common/pcl/soft_font.h"
#include "tolvane/core/gb_code.h"
#include "tolvane/core/glyph_key.h"
#include "tolvane/core/settings.h"
#include "tolvane/printer/kept_downloads.h"
#include "tolvane/printer/printer_output.h"
#include "tolvane/printer/resident_map.h"
#include "tolvane/text/glyph_map.h"

namespace tv::tolvane {

// A glyph record that cannot be read (cut short, or its compressed rows
// damaged).
inline tv::Error CantReadFont() { return tv::Error{"can't read font"}; }
using font_format::FineGlyph;
using font_format::kLargeGlyphBytes;
using font_format::kSmallGlyphBytes;
using font_format::LargeGlyph;
using font_format::SmallGlyph;
using font_format::StretchGlyph;

// Byte position of the record of `code` (row byte 0xA1..0xF7, cell byte
// 0xA1..0xFE) for the given header size, glyph size and missing-rows flag;
// -1 for a position that the file does not hold.
int64_t GlyphRecordPosition(GbCode code, int32_t header, int glyph_size, bool skip);

// How glyph records are read: from a read-only memory map of the file (no
// system call per glyph), or with one positioned read each. The map falls
// back to the positioned read for a file that cannot be mapped.
enum class FontFileAccess : uint8_t { kMapWhenPossible, kPositionedRead };

// What opening the font file found out about it: whether it lacks GB rows
// 10..15 (told from its size when that is exact; else HZSKIP as set), and
// whether it is smaller than that layout needs.
struct FontFileCheck {
  bool hz_skip = false;
  bool too_small = false;
};

// The warning the driver shows for a font file that is too small.
inline constexpr const char kFontTooSmallText[] = "Font file appears too small.";

class FontFile {
 public:
  explicit FontFile(FontFileAccess access = FontFileAccess::kMapWhenPossible) : access_(access) {}
  ~FontFile();
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;

  // Opens FontFileName for reading (an error "Can't open font: " + the name)
  // and checks its size: a full or a short file of the glyph size HZSIZE
  // tells the HZSKIP to use; a file smaller than the size HZSKIP calls for
  // is reported too small. Reads from then on by HZHEADER, HZSIZE and the
  // HZSKIP returned. A file that begins with the magic string of a Unicode
  // font file is one: its header and code point table are checked here (a
  // damaged one is an error that names the file and says what is wrong),
  // its own glyph size is used, and HZHEADER, HZSIZE and HZSKIP do not
  // apply.
  tv::Expected<FontFileCheck> OpenFontFile(const PrintSettings& settings);
  // Closes the file ("/z" closes it before opening the next).
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // True when the records are read from a memory map.
  bool IsMapped() const { return map_ != nullptr; }

  // The Unicode font file's checked header and table; nullptr for a font
  // file in GB2312 order.
  const font_format::UnicodeFontIndex* unicode_index() const {
    return unicode_ ? &*unicode_ : nullptr;
  }
  // The glyph keys of a Unicode font file, which the page readers give as
  // they meet its characters (ReadGlyph reads the record of each);
  // nullptr for a font file in GB2312 order. Valid until the next open or
  // close.
  UnicodeGlyphMap* glyph_map() { return glyphs_ ? &*glyphs_ : nullptr; }
  // The bound of the glyph keys: kGbTableSize for a file in GB2312 order,
  // the glyph count of a Unicode font file.
  size_t GlyphKeyCount() const;

  // Reads the record of glyph `key` as a 48 x 48 glyph (a 24 x 24 record
  // stretched, a 96 x 96 one halved); CantReadFont() when it cannot be read
  // whole (or its compressed rows are damaged). The glyph stays valid until
  // the next read.
  tv::Expected<std::reference_wrapper<const LargeGlyph>> ReadGlyph(GlyphKey key);
  // The record of `key` of a 96-dot font file as it is; CantReadFont() for
  // a file of another size or a record that cannot be read.
  tv::Expected<std::reference_wrapper<const FineGlyph>> ReadFineGlyph(GlyphKey key);
  // The dots per side of the file's records: 24, 48 or 96.
  int glyph_size() const { return glyph_size_; }

  // Asks the memory for the record of `key` ahead of its ReadGlyph (a
  // record of a mapped file may be far from the last one read); does
  // nothing for a key without a record or a file read by pread.
  void PrefetchGlyph(GlyphKey key) const;

  // Reads the glyph of `key` and sends it as the character download into
  // `slot`. A record that cannot be read whole is an error ("can't read
  // font"), before any byte of it is sent. With compressed rows the
  // finished data of recent downloads is kept (KeptDownloads): a glyph sent
  // again is copied from there, the same bytes without reading, doubling
  // or compressing it.
  tv::Status DownloadGlyph(GlyphKey key, FontSlot slot, PrinterOutput& printer);

  // The most the printer prints soft fonts at (RESOLUTION): 600 lets a
  // 96-dot font file print its glyphs as they are, in 600-dpi soft fonts;
  // at 300 they are halved. Files of 24 and 48 dots print at 300 dpi.
  void SetResolution(int dpi) { resolution_ = dpi; }
  // Whether the downloads are 600-dpi characters (the soft fonts must be
  // defined for 600 dpi): the 96-dot glyphs as they are (turned on a
  // landscape sheet), or halved to 48 dots for pages at half size.
  bool PrintsFine() const {
    return fd_ >= 0 && glyph_size_ == font_format::kFineGlyphSize && resolution_ >= 600;
  }

  // Compressed rows for the downloads from here on, where they are fewer
  // bytes than the bitmap (COMPRESS, for PCL 5 printers).
  void SetCompressedDownloads(bool on) {
    const pcl::DotData form = on ? pcl::DotData::kCompressedWhenSmaller : pcl::DotData::kBitmap;
    if (form != dot_data_) kept_.Clear();
    dot_data_ = form;
  }

  // Landscape characters for the downloads from here on: the page's
  // orientation.
  void SetDownloadOrientation(pcl::Orientation orientation) {
    if (orientation != orientation_) kept_.Clear();
    orientation_ = orientation;
  }
  // Characters at half size (pages two to a sheet): of 24 x 24 dots instead
  // of 48 x 48 at 300 dpi (a 24-dot glyph as it is, a larger one halved),
  // of 48 x 48 instead of 96 x 96 in 600-dpi soft fonts.
  void SetSmallDownloads(bool on) {
    if (on != small_downloads_) kept_.Clear();
    small_downloads_ = on;
  }

  // The 48 x 48 glyph of the last 300-dpi download read from the file.
  const LargeGlyph& LastGlyph() const { return large_; }

 private:
  // The character of glyph `key`: of the Unicode font file's table, or of
  // the GB2312 code; 0 for none.
  char32_t CodePointOf(GlyphKey key) const;
  // Sends the square of `side` dots (48 or 96) into `slot` as a character
  // whose lines, where they reach the left or right edge, run on into the
  // neighbours' (pcl::JoiningCharacterDownload).
  void SendJoining(FontSlot slot, const uint8_t* dots, int side, PrinterOutput& printer);
  // The byte position of the record of `key` (-1: none the file could hold)
  // and the bytes it is stored in.
  int64_t RecordPositionOf(GlyphKey key) const;
  size_t StoredBytesOf(GlyphKey key) const;
  // The `bytes` stored at `position`: in the map, or read into `into`;
  // nullptr when the file does not hold them whole.
  const uint8_t* ReadStored(int64_t position, size_t bytes, uint8_t* into) const;
  // Maps the open file read-only when it is a regular file; else leaves
  // the positioned read.
  void MapFile(int64_t size);

  FontFileAccess access_;
  int fd_ = -1;
  const uint8_t* map_ = nullptr;
  size_t map_size_ = 0;
  int32_t header_ = 0;
  int glyph_size_ = 24;
  bool skip_ = false;
  std::optional<font_format::UnicodeFontIndex> unicode_;
  std::optional<UnicodeGlyphMap> glyphs_;  // keys of unicode_
  pcl::DotData dot_data_ = pcl::DotData::kBitmap;
  pcl::Orientation orientation_ = pcl::Orientation::kPortrait;
  int resolution_ = 600;
  bool small_downloads_ = false;
  SmallGlyph small_{};
  LargeGlyph large_{};
  FineGlyph fine_{};
  FineGlyph stored_{};  // a stored record read without the map
  KeptDownloads kept_;
  std::vector<bool> rows_checked_;  // keys whose stored rows were found whole
};

}  // namespace tv::tolvane
