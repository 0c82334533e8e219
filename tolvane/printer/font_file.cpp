#include "tolvane/printer/font_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <string>

#include "common/font_format/gb_font_layout.h"
#include "common/pcl_formats.h"
#include "common/platform/files.h"
#include "common/platform/program_exit.h"

namespace tolvane {
namespace {

// Reads exactly `size` bytes at `position`; false on any shortfall.
bool ReadAt(int fd, int64_t position, uint8_t* out, size_t size) {
  if (position < 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, out + done, size - done, static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int64_t GlyphRecordPosition(GbCode code, int32_t header, int glyph_size, bool skip) {
  const std::optional<int> index =
      font_format::RecordIndex(GbRowByte(code) - 0xA0, GbCellByte(code) - 0xA0, skip);
  if (!index) return -1;  // a position the file does not hold: no record to read
  return header + int64_t{*index} * font_format::RecordBytes(glyph_size == 48 ? 48 : 24);
}

FontFile::~FontFile() { Close(); }

void FontFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void FontFile::OpenFontFile(PrintSettings& settings, Console& console) {
  Close();
  const std::string path = platform::ResolveExistingPath(settings.FontFileName);
  // Non-blocking only for the open itself, so that a FIFO cannot hang it.
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) console.FatalError("Can't open font: " + settings.FontFileName);
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;

  struct stat st {};
  if (fstat(fd_, &st) != 0) platform::RunTimeErrorStop(platform::kDiskReadError, "font file");
  const int64_t size = static_cast<int64_t>(st.st_size) - settings.HZHEADER;
  const int glyph_size = settings.HZSIZE == 48 ? 48 : 24;
  const int64_t full = font_format::RecordsBytes(glyph_size, false);
  const int64_t short_size = font_format::RecordsBytes(glyph_size, true);
  if (size == full) {
    settings.HZSKIP = false;
  } else if (size == short_size) {
    settings.HZSKIP = true;
  } else if (size < (settings.HZSKIP ? short_size : full)) {
    console.WriteLine("Font file appears too small.");
  }
  header_ = settings.HZHEADER;
  glyph_size_ = glyph_size;
  skip_ = settings.HZSKIP;
}

void FontFile::DownloadGlyph(GbCode code, FontSlot slot, PrinterOutput& printer, Console& console) {
  const int64_t position = GlyphRecordPosition(code, header_, glyph_size_, skip_);
  // One positioned read of the record; nothing of the font is kept.
  bool read_ok;
  if (fd_ < 0) {
    read_ok = false;
  } else if (glyph_size_ == 48) {
    read_ok = ReadAt(fd_, position, large_.data(), large_.size());
  } else {
    read_ok = ReadAt(fd_, position, small_.data(), small_.size());
    if (read_ok) StretchGlyph(small_, large_);
  }
  if (!read_ok) console.FatalError("can't read font");

  // "\e*c#d#E", the character data command, the descriptor and the dots,
  // handed to the printer output in one piece.
  char download[48 + tv::kCharDescriptor.size() + kLargeGlyphBytes];
  char* at = download;
  *at++ = '\x1b';
  *at++ = '*';
  *at++ = 'c';
  at = std::to_chars(at, download + 16, slot.font_id).ptr;
  *at++ = 'd';
  at = std::to_chars(at, download + 32, slot.char_code).ptr;
  *at++ = 'E';
  const size_t data_command = std::strlen(tv::kCharDataCommand);
  std::memcpy(at, tv::kCharDataCommand, data_command);
  int n = static_cast<int>(at - download + data_command);
  std::memcpy(download + n, tv::kCharDescriptor.data(), tv::kCharDescriptor.size());
  n += static_cast<int>(tv::kCharDescriptor.size());
  std::memcpy(download + n, large_.data(), large_.size());
  n += static_cast<int>(large_.size());
  printer.SendToPrinter(std::string_view(download, static_cast<size_t>(n)));
}

}  // namespace tolvane
