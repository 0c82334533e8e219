#include "tolvane/printer/font_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/font_format/gb_font_layout.h"
#include "common/font_format/read_at.h"
#include "common/pcl/soft_font.h"
#include "common/platform/files.h"
#include "common/platform/program_exit.h"
#include "common/unicode/gb2312.h"

namespace tv::tolvane {

int64_t GlyphRecordPosition(GbCode code, int32_t header, int glyph_size, bool skip) {
  const std::optional<int> index =
      font_format::RecordIndex(GbRowByte(code) - 0xA0, GbCellByte(code) - 0xA0, skip);
  if (!index) return -1;  // a position the file does not hold: no record to read
  return header + int64_t{*index} * font_format::RecordBytes(glyph_size == 48 ? 48 : 24);
}

FontFile::~FontFile() { Close(); }

void FontFile::Close() {
  if (map_ != nullptr) munmap(const_cast<uint8_t*>(map_), map_size_);
  map_ = nullptr;
  map_size_ = 0;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  glyphs_.reset();
  unicode_.reset();  // its table may lie in the map
  kept_.Reset(0);
  rows_checked_.clear();
}

void FontFile::MapFile(int64_t size) {
  if (access_ != FontFileAccess::kMapWhenPossible || size <= 0 ||
      static_cast<uint64_t>(size) > SIZE_MAX) {
    return;
  }
  void* map = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd_, 0);
  if (map == MAP_FAILED) return;
  map_ = static_cast<const uint8_t*>(map);
  map_size_ = static_cast<size_t>(size);
}

tv::Expected<FontFileCheck> FontFile::OpenFontFile(const PrintSettings& settings) {
  Close();
  // Only a regular file: a FIFO or device could block or never end.
  const tv::Expected<int> fd = platform::OpenRegularFile(settings.FontFileName);
  if (!fd) {
    std::string message = "Can't open font: " + ShownName(settings.FontFileName);
    if (fd.failure().kind == tv::ErrorKind::kNotRegularFile) message += ": " + fd.error();
    return tv::Error{message};
  }
  fd_ = *fd;

  struct stat st {};
  if (fstat(fd_, &st) != 0) return tv::RunTimeError(platform::kDiskReadError, "font file");
  unicode_.reset();
  // A Unicode font file is told by its magic string; its header gives the
  // glyph size, and HZHEADER, HZSIZE and HZSKIP do not apply to it.
  uint8_t magic[font_format::kUnicodeFontMagic.size()];
  if (font_format::ReadAt(fd_, 0, magic, sizeof magic) && font_format::HasUnicodeFontMagic(magic)) {
    // The code point table is used where it lies in the map; read when the
    // file cannot be mapped.
    if (S_ISREG(st.st_mode)) MapFile(static_cast<int64_t>(st.st_size));
    tv::Expected<font_format::UnicodeFontIndex> index =
        map_ != nullptr
            ? font_format::UnicodeFontIndex::ParseMapped(std::span<const uint8_t>(map_, map_size_))
            : font_format::UnicodeFontIndex::Read(fd_);
    if (!index) {
      return tv::Error{"Bad Unicode font file " + ShownName(settings.FontFileName) + ": " +
                       index.error()};
    }
    unicode_ = std::move(*index);
    glyphs_.emplace(unicode_->code_points());
    header_ = 0;
    glyph_size_ = unicode_->glyph_size();
    skip_ = false;
    kept_.Reset(GlyphKeyCount());
    return FontFileCheck{};
  }
  if (S_ISREG(st.st_mode)) MapFile(static_cast<int64_t>(st.st_size));
  const int64_t size = static_cast<int64_t>(st.st_size) - settings.HZHEADER;
  const int glyph_size = settings.HZSIZE == 48 ? 48 : 24;
  const int64_t full = font_format::RecordsBytes(glyph_size, false);
  const int64_t short_size = font_format::RecordsBytes(glyph_size, true);
  FontFileCheck check{settings.HZSKIP, false};
  if (size == full) {
    check.hz_skip = false;
  } else if (size == short_size) {
    check.hz_skip = true;
  } else if (size < (check.hz_skip ? short_size : full)) {
    check.too_small = true;
  }
  header_ = settings.HZHEADER;
  glyph_size_ = glyph_size;
  skip_ = check.hz_skip;
  kept_.Reset(GlyphKeyCount());
  return check;
}

size_t FontFile::GlyphKeyCount() const {
  return unicode_ ? unicode_->glyph_count() : static_cast<size_t>(kGbTableSize);
}

int64_t FontFile::RecordPositionOf(GlyphKey key) const {
  if (unicode_) {
    if (key >= glyphs_->KeyCount()) return -1;
    return unicode_->RecordPosition(glyphs_->RecordOf(key));
  }
  if (key >= static_cast<GlyphKey>(kGbTableSize)) return -1;
  return GlyphRecordPosition(GbCodeOfKey(key), header_, glyph_size_, skip_);
}

size_t FontFile::StoredBytesOf(GlyphKey key) const {
  if (unicode_ && unicode_->compressed()) {
    return static_cast<size_t>(unicode_->StoredBytes(glyphs_->RecordOf(key)));
  }
  return glyph_size_ == 48 ? large_.size() : small_.size();
}

void FontFile::PrefetchGlyph(GlyphKey key) const {
  if (map_ == nullptr) return;
  const int64_t position = RecordPositionOf(key);
  if (position < 0) return;
  const size_t bytes = StoredBytesOf(key);
  if (position < 0 || static_cast<uint64_t>(position) > map_size_ ||
      map_size_ - static_cast<uint64_t>(position) < bytes) {
    return;
  }
  // Every cache line of the record (72 or 288 bytes).
  constexpr size_t kLine = 64;
  const uint8_t* record = map_ + position;
  for (size_t at = 0; at < bytes + kLine - 1; at += kLine) {
    __builtin_prefetch(record + std::min(at, bytes - 1));
  }
}

const uint8_t* FontFile::ReadStored(int64_t position, size_t bytes, uint8_t* into) const {
  if (map_ != nullptr) {
    // From the map: a record that the file does not hold whole is as
    // unreadable as a short read.
    if (static_cast<uint64_t>(position) > map_size_ ||
        map_size_ - static_cast<uint64_t>(position) < bytes) {
      return nullptr;
    }
    return map_ + position;
  }
  // One positioned read of the record.
  return font_format::ReadAt(fd_, position, into, bytes) ? into : nullptr;
}

tv::Expected<std::reference_wrapper<const FineGlyph>> FontFile::ReadFineGlyph(GlyphKey key) {
  if (fd_ < 0 || glyph_size_ != font_format::kFineGlyphSize) return CantReadFont();
  const int64_t position = RecordPositionOf(key);
  if (position < 0) return CantReadFont();
  const size_t bytes = StoredBytesOf(key);
  const uint8_t* stored = ReadStored(position, bytes, stored_.data());
  if (stored == nullptr || !font_format::UnpackRecord({stored, bytes}, glyph_size_, fine_.data())) {
    return CantReadFont();
  }
  return std::cref(fine_);
}

tv::Expected<std::reference_wrapper<const LargeGlyph>> FontFile::ReadGlyph(GlyphKey key) {
  if (fd_ < 0) return CantReadFont();
  if (glyph_size_ == font_format::kFineGlyphSize) {
    // A 96-dot glyph printed at 300 dpi: every 2 x 2 dots one.
    if (const auto fine = ReadFineGlyph(key); !fine) return fine.failure();
    font_format::HalveGlyph(fine_, large_);
    return std::cref(large_);
  }
  const int64_t position = RecordPositionOf(key);
  if (position < 0) return CantReadFont();
  const size_t bytes = glyph_size_ == 48 ? large_.size() : small_.size();
  uint8_t* into = glyph_size_ == 48 ? large_.data() : small_.data();
  if (unicode_ && unicode_->compressed()) {
    const size_t stored_bytes = StoredBytesOf(key);
    const uint8_t* stored = ReadStored(position, stored_bytes, stored_.data());
    if (stored == nullptr ||
        !font_format::UnpackRecord({stored, stored_bytes}, glyph_size_, into)) {
      return CantReadFont();
    }
    if (glyph_size_ == 24) StretchGlyph(small_, large_);
    return std::cref(large_);
  }
  if (map_ != nullptr) {
    // From the map: a record that the file does not hold whole is as
    // unreadable as a short read.
    if (position < 0 || static_cast<uint64_t>(position) > map_size_ ||
        map_size_ - static_cast<uint64_t>(position) < bytes) {
      return CantReadFont();
    }
    std::memcpy(into, map_ + position, bytes);
  } else if (!font_format::ReadAt(fd_, position, into, bytes)) {
    // One positioned read of the record.
    return CantReadFont();
  }
  if (glyph_size_ == 24) StretchGlyph(small_, large_);
  return std::cref(large_);
}

namespace {

// Halves a 48 x 48 glyph into 24 x 24: a dot is black where at least two of
// the four it stands for are.
void HalveLargeGlyph(const LargeGlyph& large, SmallGlyph& small) {
  small.fill(0);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      const int black = font_format::DotAt(large.data(), 48, 2 * x, 2 * y) +
                        font_format::DotAt(large.data(), 48, 2 * x + 1, 2 * y) +
                        font_format::DotAt(large.data(), 48, 2 * x, 2 * y + 1) +
                        font_format::DotAt(large.data(), 48, 2 * x + 1, 2 * y + 1);
      if (black >= 2) small[static_cast<size_t>(y * 3 + x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
  }
}

}  // namespace

char32_t FontFile::CodePointOf(GlyphKey key) const {
  if (unicode_) {
    return key < glyphs_->KeyCount() ? unicode_->code_points()[glyphs_->RecordOf(key)] : 0;
  }
  return key < static_cast<GlyphKey>(kGbTableSize) ? tv::unicode::Gb2312ToUnicode(GbCodeOfKey(key))
                                                   : 0;
}

void FontFile::SendJoining(FontSlot slot, const uint8_t* dots, int side, PrinterOutput& printer) {
  bool left = false, right = false;
  for (int y = 0; y < side; ++y) {
    left = left || font_format::DotAt(dots, side, 0, y);
    right = right || font_format::DotAt(dots, side, side - 1, y);
  }
  printer.SendToPrinter(pcl::JoiningCharacterDownload(slot.font_id, slot.char_code, dots, side,
                                                      left, right, dot_data_));
}

tv::Status FontFile::DownloadGlyph(GlyphKey key, FontSlot slot, PrinterOutput& printer) {
  const bool portrait = orientation_ == pcl::Orientation::kPortrait;
  if (PrintsFine() && !small_downloads_) {
    if (portrait && unicode_ && key < glyphs_->KeyCount() &&
        font_format::JoinsItsNeighbours(unicode_->code_points()[glyphs_->RecordOf(key)])) {
      // A line of box drawing that reaches an edge of its square runs on
      // into the next character's.
      const auto read = ReadFineGlyph(key);
      if (!read) return read.failure();
      const FineGlyph& fine = *read;
      SendJoining(slot, fine.data(), font_format::kFineGlyphDots, printer);
      return {};
    }
    if (portrait && unicode_ && unicode_->compressed() &&
        dot_data_ == pcl::DotData::kCompressedWhenSmaller) {
      // The record as the file stores it is the character data: its rows
      // compressed where that is smaller, else its bitmap.
      const int64_t position = RecordPositionOf(key);
      const size_t bytes = StoredBytesOf(key);
      const uint8_t* stored = position < 0 ? nullptr : ReadStored(position, bytes, stored_.data());
      if (stored == nullptr) return CantReadFont();
      pcl::CharacterData data{pcl::kUncompressedClass, {stored, bytes}};
      if (bytes < stored_.size()) {
        // Each stored record's rows are checked at its first download.
        if (rows_checked_.size() <= key) rows_checked_.resize(glyphs_->KeyCount());
        if (!rows_checked_[key] &&
            !pcl::CompressedRowsFit(data.bytes, pcl::kFineGlyphDots, pcl::kFineGlyphDots)) {
          return CantReadFont();
        }
        rows_checked_[key] = true;
        data.char_class = pcl::kCompressedClass;
      }
      printer.SendToPrinter(pcl::FineCharacterDownload(slot.font_id, slot.char_code, data).bytes());
      return {};
    }
    const auto fine = ReadFineGlyph(key);
    if (!fine) return fine.failure();
    printer.SendToPrinter(
        pcl::FineCharacterDownload(slot.font_id, slot.char_code, *fine, dot_data_, orientation_)
            .bytes());
    return {};
  }
  // 48-dot characters: at 300 dpi a page's own; in 600-dpi soft fonts those
  // of a page at half size, the 96-dot glyph halved.
  if (const std::optional<std::string_view> kept = kept_.Find(key)) {
    printer.SendToPrinter(pcl::CharacterCodeCommand(slot.font_id, slot.char_code));
    printer.SendToPrinter(*kept);
    return {};
  }
  const auto read = ReadGlyph(key);
  if (!read) return read.failure();
  const LargeGlyph& glyph = *read;
  const bool small = small_downloads_ && !PrintsFine();
  if (!small && portrait && font_format::IsBoxDrawingOrBlock(CodePointOf(key))) {
    SendJoining(slot, glyph.data(), font_format::kLargeGlyphSize, printer);
    return {};
  }
  if (small) {
    // A 24-dot record was read into small_ before it was doubled.
    if (glyph_size_ != 24) HalveLargeGlyph(glyph, small_);
    printer.SendToPrinter(pcl::CharacterDownload::Small(slot.font_id, slot.char_code, small_.data(),
                                                        dot_data_, orientation_)
                              .bytes());
    return {};
  }
  const pcl::CharacterDownload download(slot.font_id, slot.char_code, glyph, dot_data_,
                                        orientation_);
  printer.SendToPrinter(download.bytes());
  // Only compressed rows are worth keeping: a bitmap is read and doubled
  // as fast as it is copied.
  if (dot_data_ == pcl::DotData::kCompressedWhenSmaller) kept_.Keep(key, download.character_data());
  return {};
}

}  // namespace tv::tolvane
