// The device that receives the printer bytes, shared by the print driver and
// the memory test: a file or DOS device, the standard output, or a network
// printer reached over TCP. A port only moves bytes and reports exactly how
// many the device took; buffering and the operator retry are the callers'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/expected.h"

namespace tv::printer_port {

// What one write did: `taken` bytes went to the device (0..size); `ok` is
// false when the device reported a failure after those bytes.
struct PortWriteResult {
  size_t taken = 0;
  bool ok = true;
  // Ctrl-Break came while the write waited on the device: the bytes not
  // yet taken may be offered again.
  bool interrupted = false;
  // The device took nothing for the stall time (`ok` is false too).
  bool stalled = false;
  // The connection was reset (`ok` is false too): a network printer threw
  // away what it held and had not printed.
  bool lost = false;
};

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Writes the bytes; returns how many the device took. Anything less than
  // `size` (failure or not) means the first byte not taken did not get
  // through.
  virtual PortWriteResult Write(const uint8_t* data, size_t size) = 0;
  // Like Write, but takes only what the device takes at once, without
  // waiting (the end of the program after a Ctrl-Break).
  virtual PortWriteResult WriteAvailable(const uint8_t* data, size_t size) {
    return Write(data, size);
  }
  // Waits until the device has acknowledged every byte written: a network
  // printer's acknowledgement of the stream, a serial line's output queue.
  // Bounded by the stall time and a Ctrl-Break like a write (`taken` is 0);
  // `ok` false: the device failed or stalled first. A port that cannot
  // tell returns at once.
  virtual PortWriteResult Drain() { return {}; }
  // The same, but the last `may_stay` bytes written may still be on the
  // way: the device has acknowledged everything before them. A port that
  // cannot tell them apart waits for every byte (Drain).
  virtual PortWriteResult DrainTo([[maybe_unused]] uint64_t may_stay) { return Drain(); }
  // The end of the job on this port, after the last byte was written: a
  // network printer's connection is closed for sending and the printer's
  // own close is awaited (what it sends meanwhile is read), so that the job
  // counts as done only once the printer ended it; a reset instead is a
  // lost connection (`lost`). Bounded by the stall time (any progress of
  // the stream counts) and a Ctrl-Break like a write; may be called again
  // after a stall or an interruption. A port that cannot tell returns at
  // once.
  virtual PortWriteResult Finish() { return {}; }
  // Whether the device talks back on the connection (a network printer):
  // what it sends goes to the sink of SetBackChannel, read as it comes
  // during writes and waits. A file or a device has no back channel.
  virtual bool HasBackChannel() const { return false; }
  virtual void SetBackChannel(std::function<void(std::string_view)> /*sink*/) {}
  // Waits until the device sends something on the back channel (given to
  // the sink). Bounded by the stall time (five minutes when that is 0,
  // wait for ever: a report that never comes must not hang the job) and a
  // Ctrl-Break like a write; a connection the printer closed or reset is
  // `lost`. A port without a back channel returns at once.
  virtual PortWriteResult AwaitBackChannel() { return {}; }
  // How many bytes of the current connection the device has acknowledged,
  // where the kernel can tell (a network printer); for reports.
  virtual std::optional<uint64_t> Acknowledged() { return std::nullopt; }
  // 1 for the first connection, one more for every new one PrepareRetry
  // makes. A new connection is a new printer: it holds nothing of what an
  // earlier one was sent.
  virtual unsigned Connection() const { return 1; }
  // Called before the bytes after a failure are written again (a network
  // printer connects anew when its connection broke). Returns false when
  // the device cannot be reached; the next write then fails again.
  virtual bool PrepareRetry() = 0;
  // The file descriptor, for device control; -1 when there is none.
  virtual int Fd() const = 0;
  // Whether the port is a character device (devctl::IsDevice).
  virtual bool IsDevice() const;
  // Switches a character device to raw mode (devctl::SetRawMode). The
  // operator's own terminal on the standard output is left as it is.
  virtual void SetRawMode();
  // Ends the use of the device; false when closing failed.
  virtual bool Close() = 0;

  // Write of the whole string; false when the device did not take all of it.
  bool WriteAll(std::string_view bytes);
};

// How a name that is neither a DOS device, "-" nor "socket://" is opened.
enum class PathOutput {
  kCreateOrTruncate,    // a print file: created, or emptied when it exists
  kCreateKeepContents,  // created when missing, never truncated
  kExistingOnly,        // never created nor truncated: it must exist
};

struct PortOptions {
  PathOutput paths = PathOutput::kCreateOrTruncate;
  // "-" names the standard output (else it is a path like any other).
  bool dash_is_standard_output = true;
  // Switch a device to raw mode once it is open.
  bool raw_mode = true;
  // Seconds a write, an open or a connect may wait on a device that makes
  // no progress before it fails as stalled; 0: wait for ever.
  int stall_seconds = 0;
  // Asked while a write, an open or a connect waits on the device, and when
  // a signal interrupts it: true (a pending Ctrl-Break) gives up the wait
  // (`interrupted`).
  std::function<bool()> break_pending;
  // Called before the port waits on the device, so that the operator sees
  // the screen as it stands (the console shows what it batched).
  std::function<void()> before_wait;
};

// Opens the printer output named `output_name`:
// - "-": the standard output;
// - "socket://HOST[:PORT]": a TCP connection (port 9100 by default);
// - a DOS device name (LPT1, PRN, COM1, NUL, ...): the device it maps to,
//   which must exist;
// - anything else: a path, found like every DOS name (case-insensitively)
//   and opened as `options.paths` says.
// The error names the cause.
Expected<std::unique_ptr<PrinterPort>> OpenPrinterPort(std::string_view output_name,
                                                       const PortOptions& options = {});

// The host and port of a network printer.
struct SocketAddress {
  std::string host;
  std::string port;
};
// HOST and PORT of a "socket://HOST[:PORT]" name (the port 9100 when none is
// given; "[v6addr]:port" accepted). None when the name is not of that form
// or the port is not a number 1..65535.
std::optional<SocketAddress> ParseSocketName(std::string_view name);
// Whether the name begins with "socket://" (in any case).
bool HasSocketPrefix(std::string_view name);

}  // namespace tv::printer_port
