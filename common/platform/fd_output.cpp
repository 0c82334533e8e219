/*
 * Repeats write until no bytes are left or the descriptor fails.
 */
#include "common/platform/fd_output.h"

#include <unistd.h>

#include <cerrno>

namespace tv::platform {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    // After 4 of 10 bytes, the next round offers 6.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace tv::platform
