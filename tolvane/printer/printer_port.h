// The device that receives the printer bytes: a file or DOS device, the
// standard output, or a network printer reached over TCP. A port only moves
// bytes; buffering and the operator retry are PrinterOutput's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// What one write did: `taken` bytes went to the device (0..size); `ok` is
// false when the device reported a failure after those bytes.
struct PortWriteResult {
  size_t taken = 0;
  bool ok = true;
  // A signal (Ctrl-Break) interrupted a write that was waiting on the
  // device; the bytes not yet taken may be offered again.
  bool interrupted = false;
};

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Writes the bytes; returns how many the device took. Anything less than
  // `size` (failure or not) means the first byte not taken did not get
  // through.
  virtual PortWriteResult Write(const uint8_t* data, size_t size) = 0;
  // Called before the bytes after a failure are written again (a network
  // printer connects anew when its connection broke). Returns false when
  // the device cannot be reached; the next write then fails again.
  virtual bool PrepareRetry() = 0;
  // The file descriptor, for device control; -1 when there is none.
  virtual int Fd() const = 0;
  // Ends the use of the device; false when closing failed.
  virtual bool Close() = 0;
};

// Opens the printer output named `output_name` (OutputName):
// - "-": the standard output;
// - "socket://HOST[:PORT]": a TCP connection (port 9100 by default);
// - a DOS device name (LPT1, PRN, COM1, NUL, ...): the device it maps to;
// - anything else: a path. An existing file is found like every DOS name
//   (case-insensitively); the file is created or truncated for writing.
// A device is switched to raw mode. Returns nullptr when it cannot be
// opened.
std::unique_ptr<PrinterPort> OpenPrinterPort(std::string_view output_name);

// HOST and PORT of a "socket://HOST[:PORT]" name (the port 9100 when none is
// given; "[v6addr]:port" accepted). False when the name is not of that form
// or the port is not a number 1..65535.
bool ParseSocketName(std::string_view name, std::string* host, std::string* port);

}  // namespace tolvane
