#include "printer_app/socket_device.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "common/printer_port/socket_port.h"

namespace tv::printer_app {
namespace {

// A printer that does not take a connection in this long cannot be
// reached. Once connected, a printer that takes nothing (out of paper, off
// line) is waited for as long as it keeps the connection: cancelling the
// job ends the wait.
constexpr auto kConnectLimit = std::chrono::seconds(30);

struct SocketDevice {
  std::unique_ptr<printer_port::PrinterPort> port;
  std::function<bool()> cancelled;  // of the job now on the device
  std::optional<std::chrono::steady_clock::time_point> connect_deadline;  // while connecting

  bool GiveUp() const {
    if (cancelled && cancelled()) return true;
    return connect_deadline && std::chrono::steady_clock::now() >= *connect_deadline;
  }
  // Connects (again, with `port` set); false when the printer cannot be
  // reached in time.
  bool Connect(const std::function<bool()>& connect) {
    connect_deadline = std::chrono::steady_clock::now() + kConnectLimit;
    const bool connected = connect();
    connect_deadline.reset();
    return connected;
  }
};

// The devices of this scheme that are open, to tell them from the
// library's.
std::mutex g_mutex;
std::set<pappl_device_t*> g_devices;

SocketDevice* DataOf(pappl_device_t* device) {
  return static_cast<SocketDevice*>(papplDeviceGetData(device));
}

// "tolvane-socket://HOST[:PORT]" as the port opener's "socket://HOST[:PORT]";
// a path or query after the address is ignored.
std::optional<printer_port::SocketAddress> ParseAddress(std::string_view uri) {
  const std::string prefix = std::string(kSocketScheme) + "://";
  if (!uri.starts_with(prefix)) return std::nullopt;
  std::string_view address = uri.substr(prefix.size());
  address = address.substr(0, address.find_first_of("/?"));
  return printer_port::ParseSocketName("socket://" + std::string(address));
}

bool Open(pappl_device_t* device, const char* uri, const char*) {
  const std::optional<printer_port::SocketAddress> address = ParseAddress(uri);
  if (!address) {
    papplDeviceError(device, "'%s' is not %s://HOST[:PORT].", uri, kSocketScheme);
    return false;
  }
  auto data = std::make_unique<SocketDevice>();
  printer_port::PortOptions options;
  options.raw_mode = false;
  SocketDevice* raw = data.get();
  options.break_pending = [raw] { return raw->GiveUp(); };
  std::string error;
  const bool connected = data->Connect([&] {
    Expected<std::unique_ptr<printer_port::PrinterPort>> opened =
        printer_port::OpenSocketPort(address->host, address->port, options);
    if (!opened) {
      error = raw->GiveUp() ? "no answer" : opened.error();
      return false;
    }
    raw->port = std::move(*opened);
    return true;
  });
  if (!connected) {
    papplDeviceError(device, "Cannot connect to %s port %s: %s", address->host.c_str(),
                     address->port.c_str(), error.c_str());
    return false;
  }
  papplDeviceSetData(device, data.release());
  std::lock_guard lock(g_mutex);
  g_devices.insert(device);
  return true;
}

void Close(pappl_device_t* device) {
  {
    std::lock_guard lock(g_mutex);
    g_devices.erase(device);
  }
  std::unique_ptr<SocketDevice> data(DataOf(device));
  papplDeviceSetData(device, nullptr);
  if (data && data->port) data->port->Close();
}

ssize_t Write(pappl_device_t* device, const void* buffer, size_t bytes) {
  SocketDevice* data = DataOf(device);
  const printer_port::PortWriteResult r =
      data->port->Write(static_cast<const uint8_t*>(buffer), bytes);
  if (r.taken == bytes) return static_cast<ssize_t>(bytes);
  if (r.lost) {
    papplDeviceError(device, "The printer dropped the connection.");
  } else if (!r.interrupted) {
    papplDeviceError(device, "The connection to the printer is closed.");
  }
  return -1;
}

// What the printer sends back (status reports) is read as it comes.
ssize_t Read(pappl_device_t* device, void* buffer, size_t bytes) {
  const int fd = DataOf(device)->port->Fd();
  if (fd < 0) return -1;
  const ssize_t n = recv(fd, buffer, bytes, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return n;
}

pappl_preason_t Status(pappl_device_t*) { return PAPPL_PREASON_NONE; }

}  // namespace

void AddSocketDevice() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Listing no kind of device puts the library's own schemes in place.
    papplDeviceList(
        0, [](const char*, const char*, const char*, void*) { return true; }, nullptr, nullptr,
        nullptr);
    papplDeviceAddScheme(kSocketScheme, PAPPL_DEVTYPE_CUSTOM_NETWORK, nullptr, Open, Close, Read,
                         Write, Status, nullptr);
  });
}

printer_port::PrinterPort* BeginSocketJob(pappl_device_t* device, std::function<bool()> cancelled) {
  {
    std::lock_guard lock(g_mutex);
    if (g_devices.count(device) == 0) return nullptr;
  }
  SocketDevice* data = DataOf(device);
  data->cancelled = std::move(cancelled);
  // The last job ended its connection: this one has its own. A printer
  // that cannot be reached fails the job's first write.
  if (data->port->Fd() < 0 && !data->Connect([data] { return data->port->PrepareRetry(); })) {
    papplDeviceError(device, "Cannot connect to the printer.");
  }
  return data->port.get();
}

void EndSocketJob(pappl_device_t* device) {
  {
    std::lock_guard lock(g_mutex);
    if (g_devices.count(device) == 0) return;
  }
  DataOf(device)->cancelled = nullptr;
}

}  // namespace tv::printer_app
