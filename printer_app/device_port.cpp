/*
 * Carries a job's bytes to the printer over one of two paths: straight to the connection when the
 * device is the application's own network device, else through the library's buffered device. The
 * first failure is kept in failure_, and from then on writes and flushes are refused. On the
 * buffered path, loss shows only when the device's own byte count is compared with what was given.
 */
#include "printer_app/device_port.h"

#include "printer_app/socket_device.h"

namespace tv::printer_app {
namespace {

// The count runs for the whole life of the device, not for one job.
size_t WrittenBytes(pappl_device_t* device) {
  pappl_devmetrics_t metrics{};
  papplDeviceGetMetrics(device, &metrics);
  return metrics.write_bytes;
}

}  // namespace

DevicePort::DevicePort(pappl_device_t* device, std::function<bool()> cancelled,
                       std::string* failure)
    : device_(device),
      connection_(BeginSocketJob(device, std::move(cancelled))),
      failure_out_(failure),
      written_before_(WrittenBytes(device)) {}

DevicePort::~DevicePort() {
  if (connection_ != nullptr) EndSocketJob(device_);
}

printer_port::PortWriteResult DevicePort::Failed(const printer_port::PortWriteResult& result) {
  // Only the first failure sets the text, since later ones usually follow from it.
  if (failure_.empty()) {
    if (result.lost) {
      failure_ =
          "The printer dropped the connection before the end of the job: it may not have printed "
          "all of it.";
    } else if (result.stalled) {
      failure_ = "The printer stopped taking the job.";
    } else if (result.interrupted) {
      failure_ = "The job was cancelled.";
    } else {
      failure_ = "The printer did not take the whole job.";
    }
    if (failure_out_ != nullptr) *failure_out_ = failure_;
  }
  printer_port::PortWriteResult r = result;
  r.ok = false;
  return r;
}

printer_port::PortWriteResult DevicePort::Write(const uint8_t* data, size_t size) {
  if (!failure_.empty()) return {0, false};
  if (connection_ != nullptr) {
    const printer_port::PortWriteResult r = connection_->Write(data, size);
    // A short write counts as a failure even when the connection reports success.
    return r.ok && r.taken == size ? r : Failed(r);
  }
  // The device buffers, so a failure may belong to bytes given before:
  // nothing is counted as taken then, and nothing claimed to have arrived.
  const ssize_t n = papplDeviceWrite(device_, data, size);
  if (n < 0 || static_cast<size_t>(n) != size) return Failed({0, false});
  given_ += size;
  return {size, true};
}

bool DevicePort::FlushAll() {
  if (!failure_.empty()) return false;
  if (connection_ != nullptr) return true;
  papplDeviceFlush(device_);
  // If the device had written 1000 bytes before this port and was given 500, its count must now be
  // 1500.
  if (WrittenBytes(device_) - written_before_ != given_) Failed({0, false});
  return failure_.empty();
}

printer_port::PortWriteResult DevicePort::Drain() {
  if (!FlushAll()) return {0, false};
  if (connection_ == nullptr) return {};
  const printer_port::PortWriteResult r = connection_->Drain();
  return r.ok ? r : Failed(r);
}

printer_port::PortWriteResult DevicePort::Finish() {
  if (!FlushAll()) return {0, false};
  if (connection_ == nullptr) return {};
  const printer_port::PortWriteResult r = connection_->Finish();
  return r.ok ? r : Failed(r);
}

bool DevicePort::Close() { return FlushAll(); }

// Stops at the first step that fails; the order matters, as Finish may only follow a complete
// Drain.
bool DevicePort::EndJob() { return Drain().ok && Finish().ok && Close(); }

}  // namespace tv::printer_app
