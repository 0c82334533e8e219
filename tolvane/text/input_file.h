// The input of a print job: one file read through one large buffer. The
// input ends at the physical end of the file or where the next byte is SUB
// (0x1A); a SUB byte and everything behind it are never read. A read error
// of the file system stops the program with a run-time error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

inline constexpr size_t kInputBufferSize = 32768;

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file for reading (the name resolved like every DOS name).
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  bool AtEnd() {
    if (pos_ == end_ && !Fill()) return true;
    return buffer_[pos_] == 0x1A;
  }
  // Only after AtEnd() returned false.
  uint8_t ReadByte() { return buffer_[pos_++]; }
  // Back to the first byte.
  void Rewind();

 private:
  bool Fill();  // false at the physical end

  int fd_ = -1;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kInputBufferSize);
  size_t pos_ = 0;
  size_t end_ = 0;
};

}  // namespace tolvane
