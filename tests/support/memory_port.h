// A printer port in memory, the test double of a printer: it records every
// byte it takes and can refuse or interrupt writes at chosen positions of
// the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/printer_port/printer_port.h"

namespace tv::tolvane {

class MemoryPort : public tv::printer_port::PrinterPort {
 public:
  tv::printer_port::PortWriteResult Write(const uint8_t* data, size_t size) override;
  bool PrepareRetry() override {
    ++retries;
    if (reconnect_on_retry) connection_starts.push_back(received.size());
    return true;
  }
  unsigned Connection() const override {
    return 1 + static_cast<unsigned>(connection_starts.size());
  }
  int Fd() const override { return -1; }
  bool IsDevice() const override { return device; }
  void SetRawMode() override { raw = true; }
  bool Close() override {
    closed = true;
    return true;
  }

  // The byte at stream position `index` (0-based count of bytes taken so
  // far) is refused once by the next write that reaches it.
  void FailAt(size_t index) { fail_at.push_back(index); }
  // Refuse every byte from now on (a printer that is gone).
  bool refuse_all = false;
  // Largest number of bytes one write takes (0: no limit); a write that
  // offers more takes only this many, a short write.
  size_t max_per_write = 0;

  // A signal interrupts the write that reaches stream position `index`
  // (once), before that byte is taken.
  void InterruptAt(size_t index) { interrupt_at.push_back(index); }

  // Every retry connects anew, to a new printer (a network printer whose
  // connection dropped): `received` from connection_starts[i] on is what
  // connection i + 2 took.
  bool reconnect_on_retry = false;
  std::vector<size_t> connection_starts;

  std::string received;
  std::vector<size_t> fail_at;
  std::vector<size_t> interrupt_at;
  int writes = 0;
  int retries = 0;
  bool closed = false;
  bool device = true;
  bool raw = false;
};

}  // namespace tv::tolvane
