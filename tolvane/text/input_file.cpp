/*
 * Reads a regular file through one buffer, where pos_ and end_ bound the unread bytes. Opening
 * resets these positions, and AtEnd or Buffered calls Fill once pos_ reaches end_. A failed read
 * or seek is kept in failure_ and sets eof_, so the reading loops simply see the end.
 */
#include "tolvane/text/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/platform/files.h"
#include "common/platform/program_exit.h"

namespace tv::tolvane {

InputFile::~InputFile() { (void)Close(); }

namespace {

tv::Error ReadError(const char* what) { return tv::RunTimeError(platform::kDiskReadError, what); }

}  // namespace

tv::Status InputFile::Open(const std::string& path) {
  (void)Close();  // a failure to close the last file does not concern this one
  failure_.reset();
  // Only a regular file is printed: a directory is none, and a FIFO or
  // device could block or never end.
  const tv::Expected<int> fd = platform::OpenRegularFile(path);
  if (!fd) return fd.failure();
  fd_ = *fd;
  sub_ends_input_ = true;
  pos_ = end_ = 0;
  base_ = 0;
  eof_ = false;
  return {};
}

tv::Status InputFile::OpenDescriptor(int fd) {
  (void)Close();
  failure_.reset();
  struct stat st {};
  // The seek also puts a descriptor that was already read from back at its first byte.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return tv::Error{platform::kNotRegularText};
  }
  fd_ = fd;
  pos_ = end_ = 0;
  base_ = 0;
  eof_ = false;
  return {};
}

tv::Status InputFile::Close() {
  if (fd_ < 0) return {};
  const int fd = fd_;
  // Cleared before the close, so a later Close or the destructor cannot close the same number
  // twice.
  fd_ = -1;
  pos_ = end_ = 0;
  base_ = 0;
  eof_ = true;
  if (::close(fd) != 0 && errno != EINTR) return ReadError("closing the input file");
  return {};
}

bool InputFile::Fill() {
  if (fd_ < 0 || eof_) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      // Adds the length of the old buffer before end_ is replaced: after a first read of 32768
      // bytes, base_ goes from 0 to 32768.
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
      failure_ = ReadError("reading the input file");
      eof_ = true;  // the input ends here
      return false;
    }
  }
}

tv::Status InputFile::Rewind() {
  if (fd_ < 0) return {};
  if (::lseek(fd_, 0, SEEK_SET) != 0) return ReadError("rewinding the input file");
  pos_ = end_ = 0;
  base_ = 0;
  eof_ = false;
  return {};
}

void InputFile::SeekBack(uint64_t offset) {
  if (offset >= base_) {
    pos_ = static_cast<size_t>(offset - base_);
    return;
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) {
    failure_ = ReadError("positioning the input file");
    pos_ = end_;
    eof_ = true;
    return;
  }
  // With end_ at 0 the next Fill adds nothing to base_, so Offset() stays right.
  base_ = offset;
  pos_ = end_ = 0;
  eof_ = false;
}

}  // namespace tv::tolvane
