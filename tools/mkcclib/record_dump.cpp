/*
 * Finds one character's record in a font file and returns it as a heading and a text picture.
 * ParseDumpCode turns the typed text into a DumpCode holding both a GB2312 position and a code
 * point where they exist. DumpGlyph opens the file, looks for the Unicode magic and hands the
 * descriptor to DumpUnicode or DumpGb, which look up by code point and by GB position
 * respectively. Both work out a byte position, read the record there and draw it with
 * RecordPicture. The descriptor belongs to DumpGlyph throughout; failures come back as message
 * text.
 */
#include "tools/mkcclib/record_dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/font_format/gb_font_layout.h"
#include "common/font_format/read_at.h"
#include "common/font_format/unicode_font.h"

namespace tv::mkcclib {
namespace {

// An open file, closed when it goes.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

std::string Known(int64_t bytes) { return std::to_string(bytes); }

Expected<std::string> DumpUnicode(const DumpOptions& options, int fd, const DumpCode& code) {
  Expected<font_format::UnicodeFontIndex> index = font_format::UnicodeFontIndex::Read(fd);
  if (!index) return Error{options.path + ": " + index.error()};
  // Zero is what ParseDumpCode leaves for a GB position that has no character.
  if (code.unicode == 0) return Error{code.text + " is no character"};
  const std::string name = font_format::CodePointName(code.unicode) + " " + ToUtf8(code.unicode);
  std::optional<uint32_t> record = index->RecordIndex(code.unicode);
  if (!record) return Error{name + " is not in " + options.path};
  const int size = index->glyph_size();
  // A size given by the user is only checked here and cannot override the one in the file's index.
  if (options.size != 0 && options.size != size) {
    return Error{options.path + " is a Unicode font file of " + std::to_string(size) + " x " +
                 std::to_string(size) + " glyphs"};
  }
  const int64_t position = index->RecordPosition(*record);
  const int stored = index->StoredBytes(*record);
  std::vector<uint8_t> bytes(static_cast<size_t>(stored));
  if (!font_format::ReadAt(fd, position, bytes.data(), bytes.size())) {
    return Error{"cannot read " + options.path + ": " + std::strerror(errno)};
  }
  // The stored bytes may be fewer than a full record, so the dots are unpacked into a buffer of
  // the full size before they are drawn.
  std::vector<uint8_t> dots(index->record_bytes());
  if (!font_format::UnpackRecord(bytes, size, dots.data())) {
    return Error{options.path + ": the compressed rows of " + name + " are damaged"};
  }
  std::string how;
  if (index->compressed()) {
    // Inside a compressed file a record may still take its full length; that case is reported as
    // stored as it is.
    how = stored < index->record_bytes()
              ? ", stored compressed in " + std::to_string(stored) + " bytes"
              : ", stored as it is";
  }
  return name + ", record " + std::to_string(*record) + " at byte " + std::to_string(position) +
         ", " + std::to_string(size) + " x " + std::to_string(size) + how + "\n" +
         RecordPicture(dots.data(), size);
}

Expected<std::string> DumpGb(const DumpOptions& options, int fd, int64_t file_size,
                             const DumpCode& code) {
  // Checked first, so that the length left after the header is never negative.
  if (options.header > file_size) {
    return Error{"the header of " + std::to_string(options.header) + " bytes is longer than " +
                 options.path + " (" + std::to_string(file_size) + " bytes)"};
  }
  int size = options.size;
  bool skip = options.skip_rows;
  // The glyph size and the row layout are inferred from the length after the header. No match is
  // an error only when the user gave no size.
  std::optional<font_format::FileShape> shape =
      font_format::ShapeOfSize(file_size - options.header);
  if (size == 0) {
    if (!shape) {
      return Error{"cannot tell the glyph size of " + options.path + ": its " +
                   std::to_string(file_size - options.header) +
                   " bytes after the header are none of the sizes of a font file (" +
                   Known(font_format::RecordsBytes(24, false)) + " or " +
                   Known(font_format::RecordsBytes(24, true)) + " at 24 x 24, " +
                   Known(font_format::RecordsBytes(48, false)) + " or " +
                   Known(font_format::RecordsBytes(48, true)) + " at 48 x 48, " +
                   Known(font_format::RecordsBytes(16, false)) + " or " +
                   Known(font_format::RecordsBytes(16, true)) +
                   " at 16 x 16); give the size with -s and the header with --header"};
    }
    size = shape->size;
  }
  // An explicit choice about the rows wins. Otherwise the file's length decides, but only if it
  // implies the same glyph size as the one in use.
  if (!options.skip_rows_given && shape && shape->size == size) skip = shape->skip_rows;
  if (!code.gb) return Error{code.text + " is not a GB2312 character"};
  const GbPosition gb = *code.gb;

  std::optional<int> index = font_format::RecordIndex(gb.Row(), gb.Cell(), skip);
  if (!index) {
    return Error{"the file holds no record for row " + std::to_string(gb.Row()) +
                 (skip ? " (rows 10..15 are left out)" : "")};
  }
  const std::string glyph = ToUtf8(code.unicode);
  const int record_bytes = font_format::RecordBytes(size);
  // Without a header, record 5029 of 72 bytes (24 x 24) starts at byte 362088; a header of 100
  // bytes moves it to 362188. The product is taken in 64 bits.
  const int64_t position = options.header + int64_t{*index} * record_bytes;
  // Made before the read, so that a failed read can also tell which record was looked for and
  // where.
  char heading[160];
  std::snprintf(heading, sizeof heading,
                "%02X%02X %s row %d cell %d, record %d at byte %lld, %d x %d", gb.row_byte,
                gb.cell_byte, glyph.empty() ? "(unassigned)" : glyph.c_str(), gb.Row(), gb.Cell(),
                *index, static_cast<long long>(position), size, size);
  std::vector<uint8_t> record(record_bytes);
  if (!font_format::ReadAt(fd, position, record.data(), record.size())) {
    return Error{std::string(heading) + ": past the end of " + options.path};
  }
  return std::string(heading) + "\n" + RecordPicture(record.data(), size);
}

}  // namespace

std::string RecordPicture(const uint8_t* record, int size) {
  std::string text;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) text += font_format::DotAt(record, size, x, y) ? '#' : '.';
    // For 24 dots this marks y = 18, the nineteenth line, just below the 18 rows of the ascent.
    if (y == size * 3 / 4) text += "  <- baseline";
    text += '\n';
  }
  return text;
}

std::optional<DumpCode> ParseDumpCode(std::string_view text, const GbUnicodeTable& table) {
  DumpCode code;
  code.text = std::string(text);
  // The GB form is tried first, so text that parses as a GB code is never taken for anything else.
  if (std::optional<GbPosition> gb = ParseGbHex(text)) {
    code.gb = gb;
    // The table is asked only about rows up to kRowsInFile; for a later row the position is kept
    // and unicode stays 0.
    if (gb->Row() <= font_format::kRowsInFile) code.unicode = table.At(gb->Row(), gb->Cell());
    return code;
  }
  if (text.size() > 2 && (text[0] == 'U' || text[0] == 'u') && text[1] == '+') {
    unsigned value = 0;
    // The whole rest of the text must be digits: U+4E2DX stops before the X and is refused, as is
    // a number too large for the type.
    auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
    // A surrogate is no character: it has no UTF-8 form to show.
    if (ec != std::errc() || end != text.data() + text.size() || value > 0x10FFFF ||
        (value >= 0xD800 && value <= 0xDFFF)) {
      return std::nullopt;
    }
    code.unicode = value;
  } else if (std::optional<char32_t> c = Utf8Character(text)) {
    code.unicode = *c;
  } else {
    return std::nullopt;
  }
  // Stays empty for a character outside GB2312; DumpUnicode does not need it, while DumpGb refuses
  // such a code.
  code.gb = Utf8CharacterToGb(ToUtf8(code.unicode));
  return code;
}

Expected<std::string> DumpGlyph(const DumpOptions& options, const DumpCode& code) {
  OpenFile file;
  file.fd = ::open(options.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) return Error{"cannot open " + options.path + ": " + std::strerror(errno)};
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) {
    return Error{"cannot read " + options.path + ": " + std::strerror(errno)};
  }
  // The length from fstat is used to infer the glyph size, which makes sense only for a regular
  // file.
  if (!S_ISREG(st.st_mode)) return Error{options.path + " is not a file"};
  uint8_t magic[font_format::kUnicodeFontMagic.size()] = {};
  // A Unicode font file is told by its header; its glyph size is its own.
  const bool unicode = font_format::ReadAt(file.fd, 0, magic, sizeof magic) &&
                       font_format::HasUnicodeFontMagic(magic);
  // When the magic cannot be read, as in a file shorter than it, the file is treated as one in
  // GB2312 order.
  if (unicode) return DumpUnicode(options, file.fd, code);
  return DumpGb(options, file.fd, st.st_size, code);
}

}  // namespace tv::mkcclib
