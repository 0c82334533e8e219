/*
 * Creates a file under a hidden temporary name and moves it over the final one with a single
 * rename. Create comes first, then Write and WriteZeros as often as needed, then Commit; without a
 * successful Commit the destructor deletes the temporary file. While fd_ is not negative the
 * descriptor is open, and while temp_path_ is not empty there is a file to delete, whose name is
 * also registered for removal on a signal.
 */
#include "tools/mkcclib/output_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/platform/process_signals.h"

namespace tv::mkcclib {

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_path_.empty()) {
    ::unlink(temp_path_.c_str());
    platform::signals::ClearFileToRemove();
  }
}

std::optional<tv::Error> RefusedOutput(const std::string& output, const std::string& input) {
  struct stat out {};
  if (::lstat(output.c_str(), &out) != 0) return std::nullopt;  // a new file
  auto refuse = [&](const std::string& why) {
    return tv::Error{"cannot write " + output + ": " + why};
  };
  if (S_ISLNK(out.st_mode)) {
    return refuse(
        "it is a symbolic link; name the file it points to (the new file would replace the link)");
  }
  if (S_ISDIR(out.st_mode)) return refuse("it is a directory");
  if (S_ISCHR(out.st_mode) || S_ISBLK(out.st_mode)) return refuse("it is a device");
  if (S_ISFIFO(out.st_mode)) return refuse("it is a FIFO");
  if (!S_ISREG(out.st_mode)) return refuse("it is not a regular file");
  struct stat in {};
  // Device and inode together identify a file, so another spelling of the path or a hard link to
  // the input font is caught as well.
  if (!input.empty() && ::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev &&
      in.st_ino == out.st_ino) {
    return refuse("it is the font read (" + input + ")");
  }
  return std::nullopt;
}

std::optional<tv::Error> OutputFile::Create() {
  std::filesystem::path target(final_path_);
  if (std::optional<tv::Error> refused = RefusedOutput(final_path_, "")) return refused;
  std::filesystem::path dir = target.parent_path();
  // A bare name such as CCLIB has no parent path and becomes ./.CCLIB.XXXXXX. The file stays in
  // the target's directory because rename cannot cross file systems.
  if (dir.empty()) dir = ".";
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a
  // string literal joined in front of a std::string.
  std::string hidden(1, '.');
  hidden += target.filename().string();
  hidden += ".XXXXXX";
  std::string pattern = (dir / hidden).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (pattern.size() > platform::signals::kMaxRemovePath) {
    return tv::Error{"cannot write " + final_path_ + ": the path is too long"};
  }
  // Signals wait while the file is made and handed to their handlers, so
  // that no moment leaves a file they do not know of.
  sigset_t fatal, old;
  sigemptyset(&fatal);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&fatal, sig);
  ::sigprocmask(SIG_BLOCK, &fatal, &old);
  fd_ = ::mkstemp(name.data());
  // Kept at once, because the calls that follow may change errno.
  const int error = errno;
  if (fd_ >= 0) {
    temp_path_ = name.data();
    platform::signals::SetFileToRemove(temp_path_);
  }
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  if (fd_ < 0) return tv::Error{"cannot write " + final_path_ + ": " + std::strerror(error)};
  // mkstemp makes the file private; a font file is for everyone to read.
  ::fchmod(fd_, 0644);
  return std::nullopt;
}

std::optional<tv::Error> OutputFile::Write(const uint8_t* data, size_t size) {
  // A write may take only part: with 1000 of 4096 bytes taken, the loop goes on with the other
  // 3096.
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return WriteError();
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return std::nullopt;
}

std::optional<tv::Error> OutputFile::WriteZeros(int64_t count) {
  const std::vector<uint8_t> zeros(64 * 1024, 0);
  while (count > 0) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(count, int64_t(zeros.size())));
    if (std::optional<tv::Error> e = Write(zeros.data(), n)) return e;
    count -= static_cast<int64_t>(n);
  }
  return std::nullopt;
}

std::optional<tv::Error> OutputFile::Commit() {
  // The data is flushed before the final name appears; EINVAL means that this kind of file cannot
  // be synced.
  if (::fsync(fd_) != 0 && errno != EINVAL) return WriteError();
  int fd = fd_;
  // Given up before close, so that the destructor does not close the same number again when close
  // fails.
  fd_ = -1;
  if (::close(fd) != 0) return WriteError();
  // temp_path_ stays set until the rename succeeds, so after a failure the destructor still
  // deletes the file.
  if (::rename(temp_path_.c_str(), final_path_.c_str()) != 0) return WriteError();
  temp_path_.clear();
  platform::signals::ClearFileToRemove();
  return std::nullopt;
}

// Reads errno, so it must be called directly after the call that failed.
tv::Error OutputFile::WriteError() const {
  return tv::Error{"cannot write " + final_path_ + ": " + std::strerror(errno)};
}

}  // namespace tv::mkcclib
