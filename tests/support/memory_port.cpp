/*
 * Takes bytes one at a time into `received`, so that a refusal or an interruption falls on an
 * exact position of the stream, however the caller divides its writes.
 */
#include "tests/support/memory_port.h"

#include <algorithm>

namespace tv::tolvane {

tv::printer_port::PortWriteResult MemoryPort::Write(const uint8_t* data, size_t size) {
  ++writes;
  tv::printer_port::PortWriteResult result;
  if (refuse_all) return {0, false};
  size_t limit = size;
  if (max_per_write != 0) limit = std::min(limit, max_per_write);
  while (result.taken < limit) {
    const size_t index = received.size();
    // Looked at before `fail_at`: a position listed once in both is interrupted first and refused
    // by the next write.
    if (auto i = std::find(interrupt_at.begin(), interrupt_at.end(), index);
        i != interrupt_at.end()) {
      interrupt_at.erase(i);
      result.interrupted = true;
      return result;
    }
    auto it = std::find(fail_at.begin(), fail_at.end(), index);
    if (it != fail_at.end()) {
      fail_at.erase(it);
      result.ok = false;
      return result;
    }
    received.push_back(static_cast<char>(data[result.taken]));
    ++result.taken;
  }
  return result;
}

}  // namespace tv::tolvane
