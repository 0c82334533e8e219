#include "tools/mkcclib/record_dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/font_format/gb_font_layout.h"

namespace mkcclib {

std::string RecordPicture(const uint8_t* record, int size) {
  std::string text;
  const int row_bytes = size / 8;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      text += (record[y * row_bytes + x / 8] & (0x80u >> (x % 8))) ? '#' : '.';
    }
    if (y == size * 3 / 4) text += "  <- baseline";
    text += '\n';
  }
  return text;
}

Expected<std::string> DumpGlyph(const DumpOptions& options, GbPosition code) {
  std::FILE* file = std::fopen(options.path.c_str(), "rb");
  if (!file) return Error{"cannot open " + options.path + ": " + std::strerror(errno)};
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{file};

  int size = options.size;
  bool skip = options.skip_rows;
  if (std::fseek(file, 0, SEEK_END) != 0) {
    return Error{"cannot read " + options.path + ": " + std::strerror(errno)};
  }
  const long file_size = std::ftell(file);
  if (file_size < 0) return Error{"cannot read " + options.path + ": " + std::strerror(errno)};
  std::optional<font_format::FileShape> shape =
      font_format::ShapeOfSize(file_size - options.header);
  if (size == 0) size = shape ? shape->size : 24;
  if (!options.skip_rows_given && shape && shape->size == size) skip = shape->skip_rows;

  char heading[160];
  std::optional<int> index = font_format::RecordIndex(code.Row(), code.Cell(), skip);
  Expected<GbUnicodeTable> table = GbUnicodeTable::Build();
  std::string glyph;
  if (table && code.Row() <= font_format::kRowsInFile)
    glyph = ToUtf8(table->At(code.Row(), code.Cell()));
  if (!index) {
    return Error{"the file holds no record for row " + std::to_string(code.Row()) +
                 (skip ? " (rows 10..15 are left out)" : "")};
  }
  const int record_bytes = font_format::RecordBytes(size);
  const int64_t position = options.header + int64_t{*index} * record_bytes;
  std::snprintf(heading, sizeof heading,
                "%02X%02X %s row %d cell %d, record %d at byte %lld, %d x %d\n", code.row_byte,
                code.cell_byte, glyph.empty() ? "(unassigned)" : glyph.c_str(), code.Row(),
                code.Cell(), *index, static_cast<long long>(position), size, size);
  std::vector<uint8_t> record(record_bytes);
  if (std::fseek(file, static_cast<long>(position), SEEK_SET) != 0 ||
      std::fread(record.data(), 1, record.size(), file) != record.size()) {
    return Error{std::string(heading, std::strlen(heading) - 1) + ": past the end of " +
                 options.path};
  }
  return std::string(heading) + RecordPicture(record.data(), size);
}

}  // namespace mkcclib
