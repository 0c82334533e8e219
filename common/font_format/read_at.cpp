/*
 * Fills the buffer with repeated pread calls, which leave the descriptor's own offset alone; a
 * file that ends too early counts as failure.
 */
#include "common/font_format/read_at.h"

#include <unistd.h>

#include <cerrno>

namespace tv::font_format {

bool ReadAt(int fd, int64_t position, uint8_t* out, size_t size) {
  if (position < 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace tv::font_format
