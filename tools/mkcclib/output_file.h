// A font file being written: under a temporary name beside its final one,
// renamed into place only when complete. Until then the part-written file is
// removed on every way out, a fatal signal included (SIGTERM, SIGHUP, and
// SIGINT once main has made it fatal), so a failed or interrupted build
// leaves nothing behind and an existing output untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/expected.h"

namespace tv::mkcclib {

// Why `output` cannot be written as a font file built from `input`, if it
// cannot: an existing name that is no regular file (a device, a FIFO, a
// socket, a directory; a symbolic link, whose target the new file would not
// replace: the link itself would be replaced), or the input font itself.
// `input` may be empty.
std::optional<tv::Error> RefusedOutput(const std::string& output, const std::string& input);

class OutputFile {
 public:
  explicit OutputFile(std::string final_path) : final_path_(std::move(final_path)) {}
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::optional<tv::Error> Create();
  std::optional<tv::Error> Write(const uint8_t* data, size_t size);
  std::optional<tv::Error> WriteZeros(int64_t count);
  // Flushes, closes and renames the file to its final name.
  std::optional<tv::Error> Commit();

  // The temporary name while the file is being written.
  const std::string& temp_path() const { return temp_path_; }

 private:
  tv::Error WriteError() const;

  std::string final_path_;
  std::string temp_path_;
  int fd_ = -1;
};

}  // namespace tv::mkcclib
