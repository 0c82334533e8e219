// The input of a print job: one file read through one large buffer. The
// input ends at the physical end of the file or where the next byte is SUB
// (0x1A); a SUB byte and everything behind it are never read. A read error
// of the file system ends the input there and is kept (failure()): the
// caller reports it, as a disk read error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/expected.h"

namespace tv::tolvane {

inline constexpr size_t kInputBufferSize = 32768;
inline constexpr uint8_t kSub = 0x1A;

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file for reading (the name resolved like every DOS name).
  // An error (the reason) when it cannot be opened or is no regular file.
  tv::Status Open(const std::string& path);
  // Reads the regular file open on `fd` from its first byte; the input
  // takes the descriptor (closed at Close, or here when refused).
  tv::Status OpenDescriptor(int fd);
  // An error when closing failed.
  tv::Status Close();
  bool IsOpen() const { return fd_ >= 0; }

  // The read error that ended the input early, if one did (kept until the
  // next Open).
  const std::optional<tv::Error>& failure() const { return failure_; }

  bool AtEnd() {
    if (pos_ == end_ && !Fill()) return true;
    return buffer_[pos_] == kSub && sub_ends_input_;
  }
  // Whether a SUB byte ends the input (from Open on it does). A reader of
  // an encoding whose characters may hold the byte 0x1A (UTF-16) turns it
  // off and ends the text at the SUB character itself.
  void SetSubEndsInput(bool on) { sub_ends_input_ = on; }
  // Only after AtEnd() returned false.
  uint8_t ReadByte() { return buffer_[pos_++]; }
  // Gives back the byte just read: only directly after ReadByte(), which
  // leaves that byte in the buffer.
  void UnreadByte() { --pos_; }
  // Back to the first byte; an error when the file cannot be rewound.
  tv::Status Rewind();
  // Back to an offset already read (at most Offset()): within the buffer
  // at once, else by reading the file again from there. A file that cannot
  // be positioned ends the input with a read error (failure()).
  void SeekBack(uint64_t offset);

  // The number of bytes read so far from the first byte.
  uint64_t Offset() const { return base_ + pos_; }

  // Bulk access for the page readers. Buffered() gives the unread bytes of
  // the buffer (after refilling it when it is used up; empty at the
  // physical end). SUB is not looked at here: the caller stops before one.
  // Consume(n) moves the read position on by n <= the size just given.
  struct Span {
    const uint8_t* begin;
    const uint8_t* end;
  };
  Span Buffered() {
    if (pos_ == end_) Fill();
    return {buffer_.data() + pos_, buffer_.data() + end_};
  }
  void Consume(size_t n) { pos_ += n; }

 private:
  bool Fill();  // false at the physical end, and after a read error

  int fd_ = -1;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kInputBufferSize);
  size_t pos_ = 0;
  size_t end_ = 0;
  uint64_t base_ = 0;  // file offset of buffer_[0]
  bool eof_ = true;
  bool sub_ends_input_ = true;
  std::optional<tv::Error> failure_;
};

}  // namespace tv::tolvane
