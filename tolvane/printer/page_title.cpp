/*
 * Turns a short text into cells once, then writes those cells into the codes of each page. Read
 * sends the text through a scratch file and a page reader into a one-line page of its own, and
 * keeps glyph keys, which hold for any page's list. ReserveRoom, called before pages are read,
 * lowers the list's limit; OnPage later fills the room kept free.
 */
#include "tolvane/printer/page_title.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/platform/fd_output.h"
#include "tolvane/text/input_file.h"
#include "tolvane/text/unicode_reader.h"

namespace tv::tolvane {
namespace {

// A file of its own under $TMPDIR (else /tmp) holding `bytes`, removed as
// soon as it is open: the page readers read files.
tv::Status ReadThroughFile(const std::string& bytes, InputFile& input) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp && *tmp ? tmp : "/tmp";
  std::string path = dir + "/tolvane_title_XXXXXX";
  // Why the title could not be put there, and what helps.
  auto cannot_write = [&dir](int error) {
    return tv::Error{"cannot write the title to a file in " + dir + ": " + std::strerror(error) +
                     " (TMPDIR names the directory to use)"};
  };
  // Replaces the X's in place, so path then names the real file for Open and unlink.
  const int fd = mkstemp(path.data());
  if (fd < 0) return cannot_write(errno);
  const bool written = platform::WriteAll(fd, bytes);
  // Saved before close, which may change errno.
  const int write_error = errno;
  close(fd);
  tv::Status opened = written ? input.Open(path) : cannot_write(write_error);
  unlink(path.c_str());
  return opened;
}

}  // namespace

tv::Status PageTitle::Read(std::string_view text, PageReader reader, const ReaderOptions& options,
                           UnicodeGlyphMap* glyphs, int width) {
  cells_.clear();
  std::string printable;
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    // Tested unsigned, so the bytes of UTF-8 characters, 0x80 and above, stay.
    if (b >= 0x20 && b != 0x7F) printable += c;
  }
  if (printable.empty() || width < 1) return {};
  InputFile input;
  if (tv::Status opened = ReadThroughFile(printable, input); !opened) return opened;
  PageBuffer line;
  line.Create(1, static_cast<uint8_t>(std::min(width, 254)));
  PageCodeList list;
  // A glyph may start in the last column: width 7 can hold four, at columns 1, 3, 5 and 7.
  list.Create(static_cast<uint16_t>(width / 2 + 1));
  PageReadState state(input, line, list, options);
  state.unicode.glyphs = glyphs;
  if (tv::Status read = ReadPage(reader, state); !read) return read;
  // A line may end in a character that starts in its last column; the
  // title keeps to the width.
  const std::span<const uint8_t> bytes = line.Line(1);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // At width 7 the fourth glyph has i = 6, and 6 + 2 > 7 ends the title after three.
    if (i + (bytes[i] <= 0xA0 ? 1 : 2) > static_cast<size_t>(width)) break;
    if (bytes[i] <= 0xA0 || i + 1 == bytes.size()) {
      cells_.push_back({kNoGlyph, bytes[i] <= 0xA0 ? bytes[i] : static_cast<uint8_t>('?')});
      continue;
    }
    cells_.push_back({list.KeyOfLine(bytes[i], bytes[i + 1]), 0});
    ++i;
  }
  return input.Close();
}

int PageTitle::DistinctGlyphs() const {
  std::vector<GlyphKey> keys;
  for (const Cell& cell : cells_) {
    if (cell.ascii == 0 && std::find(keys.begin(), keys.end(), cell.key) == keys.end()) {
      keys.push_back(cell.key);
    }
  }
  return static_cast<int>(keys.size());
}

void PageTitle::ReserveRoom(PageCodeList& list) {
  room_ = list.PageCodeLimit;
  // With a limit of 94 and two distinct glyphs, the readers stop at 92.
  list.PageCodeLimit = static_cast<uint16_t>(std::max(1, room_ - DistinctGlyphs()));
}

std::string PageTitle::OnPage(PageCodeList& list) const {
  std::string bytes;
  // Without ReserveRoom room_ is 0 and the list's own limit holds.
  const int room = std::max<int>(room_, list.PageCodeLimit);
  for (const Cell& cell : cells_) {
    if (cell.ascii != 0) {
      bytes += static_cast<char>(cell.ascii);
      continue;
    }
    int at = 0;
    while (at < list.count && list.KeyAt(at) != cell.key) ++at;
    if (at == list.count) {
      if (at >= room) break;
      if (list.glyph_refs) {
        // The readers keep positions for their own limit only.
        const uint16_t reader_limit = list.PageCodeLimit;
        // Raised only for MakeRefRoom, then put back so that later pages still leave room for the
        // title.
        list.PageCodeLimit = static_cast<uint16_t>(room);
        list.MakeRefRoom();
        list.PageCodeLimit = reader_limit;
        list.SetRefKey(at, cell.key);
      } else {
        list.gb_codes[at] = GbCodeOfKey(cell.key);
      }
      // Counted at once, so a repeat of the glyph, in this title or in another call on the same
      // page, finds this entry.
      ++list.count;
    }
    if (list.glyph_refs) {
      const PageRef ref = PageRef::AtPosition(at);
      bytes += static_cast<char>(ref.FirstByte());
      bytes += static_cast<char>(ref.SecondByte());
    } else {
      bytes += static_cast<char>(GbRowByte(list.gb_codes[at]));
      bytes += static_cast<char>(GbCellByte(list.gb_codes[at]));
    }
  }
  return bytes;
}

}  // namespace tv::tolvane
