#include "tolvane/text/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/platform/files.h"
#include "common/platform/program_exit.h"

namespace tolvane {

InputFile::~InputFile() { Close(); }

bool InputFile::Open(const std::string& path) {
  Close();
  const std::string resolved = platform::ResolveExistingPath(path);
  int fd;
  do {
    fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  // A directory is not a file that can be printed.
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  pos_ = end_ = 0;
  base_ = 0;
  eof_ = false;
  return true;
}

void InputFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  pos_ = end_ = 0;
  base_ = 0;
  eof_ = true;
  if (::close(fd) != 0 && errno != EINTR) {
    platform::RunTimeErrorStop(platform::kDiskReadError, "closing the input file");
  }
}

bool InputFile::Fill() {
  if (fd_ < 0 || eof_) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      base_ += end_;
      pos_ = 0;
      end_ = static_cast<size_t>(n);
      return true;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    if (errno != EINTR) {
      platform::RunTimeErrorStop(platform::kDiskReadError, "reading the input file");
    }
  }
}

void InputFile::Rewind() {
  if (fd_ < 0) return;
  if (::lseek(fd_, 0, SEEK_SET) != 0) {
    platform::RunTimeErrorStop(platform::kDiskReadError, "rewinding the input file");
  }
  pos_ = end_ = 0;
  base_ = 0;
  eof_ = false;
}

}  // namespace tolvane
