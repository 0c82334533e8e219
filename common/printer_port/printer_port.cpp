/*
 * Turns an output name into an open port and supplies the PrinterPort defaults that need only a
 * descriptor. OpenPrinterPort tries the forms in a fixed order: standard output, network printer,
 * DOS device, then plain path. A name that starts like a socket but does not parse ends in an
 * error there, so it never falls through and creates a file of that name.
 */
#include "common/printer_port/printer_port.h"

#include <charconv>

#include "common/devctl/device_control.h"
#include "common/platform/files.h"
#include "common/printer_port/fd_port.h"
#include "common/printer_port/socket_port.h"

namespace tv::printer_port {
namespace {

constexpr std::string_view kSocketPrefix = "socket://";
constexpr const char kDefaultPrinterPort[] = "9100";

}  // namespace

// Without a descriptor (-1) the answer is no, and SetRawMode likewise does nothing.
bool PrinterPort::IsDevice() const { return Fd() >= 0 && devctl::IsDevice(Fd()); }

void PrinterPort::SetRawMode() {
  if (Fd() >= 0) devctl::SetRawMode(Fd());
}

bool PrinterPort::WriteAll(std::string_view bytes) {
  const PortWriteResult r = Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // Both tests are needed: a write stopped by Ctrl-Break can leave `ok` true with fewer bytes
  // taken.
  return r.ok && r.taken == bytes.size();
}

bool HasSocketPrefix(std::string_view name) {
  if (name.size() < kSocketPrefix.size()) return false;
  for (size_t i = 0; i < kSocketPrefix.size(); ++i) {
    char c = name[i];
    // Only the name is folded, and only A-Z, so the prefix constant must stay in lower case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kSocketPrefix[i]) return false;
  }
  return true;
}

std::optional<SocketAddress> ParseSocketName(std::string_view name) {
  if (!HasSocketPrefix(name)) return std::nullopt;
  std::string_view rest = name.substr(kSocketPrefix.size());
  std::string_view host_part;
  std::string_view port_part;
  if (!rest.empty() && rest.front() == '[') {
    const size_t close_bracket = rest.find(']');
    if (close_bracket == std::string_view::npos) return std::nullopt;
    // For "[::1]:631" the bracket closes at index 4, which gives the host "::1" and leaves ":631"
    // for the port.
    host_part = rest.substr(1, close_bracket - 1);
    std::string_view after = rest.substr(close_bracket + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port_part = after.substr(1);
    }
  } else {
    // The last colon splits host from port, which is why an IPv6 address needs the brackets.
    // Without a colon, npos makes the host the whole rest.
    const size_t colon = rest.rfind(':');
    host_part = rest.substr(0, colon);
    if (colon != std::string_view::npos) port_part = rest.substr(colon + 1);
  }
  // One closing slash is tolerated, as in "host:9100/" or "host/".
  if (!host_part.empty() && host_part.back() == '/') host_part.remove_suffix(1);
  if (!port_part.empty() && port_part.back() == '/') port_part.remove_suffix(1);
  if (host_part.empty()) return std::nullopt;
  SocketAddress address{std::string(host_part), std::string(kDefaultPrinterPort)};
  // An empty port, as in "host:", keeps the default.
  if (!port_part.empty()) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port_part.data(), port_part.data() + port_part.size(), value);
    // from_chars stops at the first non-digit, so "12ab" yields 12 with `end` short of the end and
    // is refused; a number too big for `value` sets `ec`.
    if (ec != std::errc() || end != port_part.data() + port_part.size() || value == 0 ||
        value > 65535) {
      return std::nullopt;
    }
    address.port = std::to_string(value);
  }
  return address;
}

Expected<std::unique_ptr<PrinterPort>> OpenPrinterPort(std::string_view output_name,
                                                       const PortOptions& options) {
  // The operator sees the screen as it stands before anything may block.
  if (options.before_wait) options.before_wait();
  if (output_name == "-" && options.dash_is_standard_output) return StandardOutputPort(options);
  if (HasSocketPrefix(output_name)) {
    const std::optional<SocketAddress> address = ParseSocketName(output_name);
    if (!address) {
      return Error{std::string(output_name) +
                   ": not a network printer name (socket://HOST[:PORT])"};
    }
    return OpenSocketPort(address->host, address->port, options);
  }
  // A result equal to the name means it is no DOS device and is opened as a path.
  const std::string device = devctl::DevicePathFor(output_name);
  if (device != output_name) {
    // A DOS device name: the device must exist; it is never created.
    return OpenFdPort(device, /*create=*/false, /*truncate=*/false, options);
  }
  // kCreateOrTruncate sets both flags, kCreateKeepContents only `create`, kExistingOnly neither.
  const bool create = options.paths != PathOutput::kExistingOnly;
  const bool truncate = options.paths == PathOutput::kCreateOrTruncate;
  return OpenFdPort(platform::ResolveExistingPath(device), create, truncate, options);
}

}  // namespace tv::printer_port
