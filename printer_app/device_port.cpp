#include "printer_app/device_port.h"

namespace tv::printer_app {
namespace {

size_t WrittenBytes(pappl_device_t* device) {
  pappl_devmetrics_t metrics{};
  papplDeviceGetMetrics(device, &metrics);
  return metrics.write_bytes;
}

}  // namespace

DevicePort::DevicePort(pappl_device_t* device)
    : device_(device), written_before_(WrittenBytes(device)) {}

printer_port::PortWriteResult DevicePort::Write(const uint8_t* data, size_t size) {
  if (failed_) return {0, false};
  // The device buffers, so a failure may belong to bytes given before:
  // nothing is counted as taken then, and nothing claimed to have arrived.
  const ssize_t n = papplDeviceWrite(device_, data, size);
  if (n < 0 || static_cast<size_t>(n) != size) {
    failed_ = true;
    return {0, false};
  }
  given_ += size;
  return {size, true};
}

bool DevicePort::FlushAll() {
  if (failed_) return false;
  papplDeviceFlush(device_);
  if (WrittenBytes(device_) - written_before_ != given_) failed_ = true;
  return !failed_;
}

printer_port::PortWriteResult DevicePort::Drain() {
  if (!FlushAll()) return {0, false};
  return {};
}

bool DevicePort::Close() { return FlushAll(); }

}  // namespace tv::printer_app
