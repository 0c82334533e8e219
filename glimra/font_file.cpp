/*
 * Reads a file through a POSIX descriptor, with fd_ at -1 whenever nothing is open. Open closes
 * the earlier file first, so a failed open leaves the object closed, not on the old file.
 */
#include "glimra/font_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/platform/files.h"

static_assert(sizeof(off_t) >= 8, "font file positions need 64-bit file offsets");

namespace tv::glimra {

bool FontFile::Open(const std::string& path) {
  Close();
  // Only a regular file: a FIFO would block the open, a device never end.
  const tv::Expected<int> fd = platform::OpenRegularFile(path);
  if (!fd) return false;
  fd_ = *fd;
  return true;
}

bool FontFile::Seek(int64_t position) {
  if (fd_ < 0 || position < 0) return false;
  return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

int64_t FontFile::Read(uint8_t* buffer, size_t size) {
  if (fd_ < 0) return -1;
  ssize_t n;
  // A signal that interrupts the read before any byte arrives only repeats it; other errors reach
  // the caller as -1.
  do {
    n = ::read(fd_, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

void FontFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace tv::glimra
