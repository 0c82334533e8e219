// Tells the encoding of many small texts as ENCODING=AUTO does, for
// bench/encoding_misread.py: reads records from standard input (a 4-byte
// little-endian length, then the text), puts each in a file of its own and
// runs the telling pre-scan on it; writes one line per record: the
// encoding chosen (gb, utf8, utf16le, utf16be), then "doubtful" when the
// choice was in doubt.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tolvane/text/page_buffer.h"
#include "tolvane/text/page_reader.h"
#include "tolvane/text/prescan.h"

namespace {

using namespace tv::tolvane;

bool ReadAll(std::FILE* in, void* data, size_t size) {
  return std::fread(data, 1, size, in) == size;
}

const char* Name(AutoEncoding e) {
  switch (e) {
    case AutoEncoding::kUtf8:
      return "utf8";
    case AutoEncoding::kUtf16Le:
      return "utf16le";
    case AutoEncoding::kUtf16Be:
      return "utf16be";
    case AutoEncoding::kGbHz:
      break;
  }
  return "gb";
}

}  // namespace

int main() {
  const int fd = memfd_create("encoding_probe", 0);
  if (fd < 0) return 2;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  PageBuffer page;
  page.Create(44, 84);
  PageCodeList list;
  list.Create(8 * 94);
  PendingUses uses;
  std::vector<char> text;
  for (;;) {
    uint8_t length[4];
    if (!ReadAll(stdin, length, 4)) break;
    const uint32_t size = length[0] | length[1] << 8 | length[2] << 16 | uint32_t{length[3]} << 24;
    text.resize(size);
    if (size > 0 && !ReadAll(stdin, text.data(), size)) return 2;
    if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), size, 0) != static_cast<ssize_t>(size)) {
      return 2;
    }
    InputFile input;
    if (!input.Open(path)) return 2;
    PageReadState state(input, page, list);
    const tv::Expected<TellingScan> told =
        ScanPendingUsesTellingUtf8(state, ReadGbHzPage, PageRange{}, uses);
    if (!told) return 2;
    std::printf("%s%s\n", Name(told->verdict.encoding), told->verdict.doubtful ? " doubtful" : "");
  }
  return 0;
}
