// The open font file of the browser: read only, positioned in bytes, read a
// block at a time with one seek and one read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tv::glimra {

class FontFile {
 public:
  FontFile() = default;
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;
  ~FontFile() { Close(); }

  // Opens an existing file for reading; a directory cannot be opened.
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // Moves to a byte position; a negative one fails. A position past the
  // end of the file is allowed (reads there deliver nothing).
  bool Seek(int64_t position);
  // One read of up to `size` bytes at the current position: the number of
  // bytes that arrived (fewer at the end of the file), or -1 on failure.
  int64_t Read(uint8_t* buffer, size_t size);
  void Close();
  // The descriptor, for readers of the file's own structure (-1 when closed).
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace tv::glimra
