#include "tolvane/printer/printer_output.h"

#include <utility>

#include "common/pcl/printer_commands.h"

namespace tolvane {

PrinterOutput::PrinterOutput(std::unique_ptr<tv::PrinterPort> port, PrinterOperator& op)
    : port_(std::move(port)), operator_(op) {
  buffer_.reserve(size_t{64} << 10);
}

void PrinterOutput::SendToPrinter(std::string_view bytes) {
  if (given_up_) return;
  buffer_.append(bytes);
  if (buffer_.size() >= kPageLimit) Flush();
}

void PrinterOutput::SendLineEnd() { SendToPrinter(pcl::kLineEnd); }

void PrinterOutput::SelectAsciiFont() {
  if (ascii_selected_) return;
  SendToPrinter(pcl::kSelectAsciiFont);
  ascii_selected_ = true;
}

bool PrinterOutput::WriteOut(bool at_exit) {
  while (written_ < buffer_.size()) {
    const size_t offered = buffer_.size() - written_;
    const tv::PortWriteResult r =
        port_->Write(reinterpret_cast<const uint8_t*>(buffer_.data()) + written_, offered);
    const size_t taken = r.taken < offered ? r.taken : offered;
    written_ += taken;
    taken_ += taken;
    if (r.interrupted && r.ok) {
      // A printer that blocks must not keep Ctrl-Break from stopping the
      // program: the operator acts on a pending break. At the end of the
      // program a second break gives up delivering.
      if (at_exit) return false;
      operator_.WaitInterrupted();
      continue;
    }
    if (!r.ok || taken < offered) return false;
  }
  buffer_.clear();
  written_ = 0;
  return true;
}

void PrinterOutput::Flush() {
  while (!given_up_ && !WriteOut()) {
    // Should the program end while the operator is asked, the bytes from
    // the failed one on are not delivered (DeliverPending).
    awaiting_retry_ = true;
    const bool retry = operator_.RetryAfterPrintingError();
    awaiting_retry_ = false;
    if (!retry) {
      given_up_ = true;
      buffer_.clear();
      written_ = 0;
      return;
    }
    port_->PrepareRetry();
  }
}

bool PrinterOutput::WritePlain(std::string_view bytes) {
  if (plain_failed_) return false;
  buffer_.append(bytes);
  if (WriteOut()) return true;
  // The bytes after the one refused are never sent.
  buffer_.clear();
  written_ = 0;
  plain_failed_ = true;
  return false;
}

void PrinterOutput::DeliverPending() {
  if (!port_) return;
  if (!awaiting_retry_ && !plain_failed_) WriteOut(/*at_exit=*/true);
  buffer_.clear();
  written_ = 0;
}

bool PrinterOutput::Close() {
  if (!port_) return true;
  if (!plain_failed_ && !given_up_) Flush();
  return port_->Close();
}

}  // namespace tolvane
