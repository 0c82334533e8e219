#include "tolvane/printer/printer_output.h"

#include <utility>

#include "common/pcl/printer_commands.h"

namespace tv::tolvane {

PrinterOutput::PrinterOutput(std::unique_ptr<tv::printer_port::PrinterPort> port,
                             PrinterOperator& op)
    : port_(std::move(port)), operator_(op) {
  buffer_.reserve(size_t{64} << 10);
}

void PrinterOutput::SendToPrinter(std::string_view bytes) {
  if (given_up_ || page_lost_ || stopped_) return;
  buffer_.append(bytes);
  if (buffer_.size() >= kPageLimit) Flush();
}

void PrinterOutput::SendLineEnd() { SendToPrinter(pcl::kLineEnd); }

void PrinterOutput::SelectAsciiFont() {
  if (ascii_selected_) return;
  SendToPrinter(pcl::kSelectAsciiFont);
  ascii_selected_ = true;
}

bool PrinterOutput::WriteOut(bool at_exit, bool at_once) {
  while (written_ < buffer_.size()) {
    const size_t offered = buffer_.size() - written_;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(buffer_.data()) + written_;
    const tv::printer_port::PortWriteResult r =
        at_once ? port_->WriteAvailable(data, offered) : port_->Write(data, offered);
    const size_t taken = r.taken < offered ? r.taken : offered;
    written_ += taken;
    taken_ += taken;
    if (r.interrupted && r.ok) {
      // A printer that blocks must not keep Ctrl-Break from stopping the
      // program: the operator acts on a pending break. At the end of the
      // program a second break gives up delivering.
      if (at_exit) return false;
      if (operator_.WaitInterrupted() == Reply::kStop) {
        stopped_ = true;
        return false;
      }
      continue;
    }
    if (!r.ok || taken < offered) return false;
  }
  buffer_.clear();
  written_ = 0;
  return true;
}

void PrinterOutput::Flush() {
  while (!given_up_ && !stopped_ && !WriteOut()) {
    if (stopped_ || !RetryAfterFailure()) return;
  }
}

tv::Status PrinterOutput::Sending() const {
  if (stopped_) return StoppedError();
  if (given_up_) return tv::Error{kGivenUpText};
  return {};
}

bool PrinterOutput::RetryAfterFailure() {
  // Should the program end while the operator is asked, the bytes from
  // the failed one on are not delivered (DeliverPending).
  awaiting_retry_ = true;
  const bool retry = operator_.RetryAfterPrintingError();
  awaiting_retry_ = false;
  if (!retry) {
    given_up_ = true;
    buffer_.clear();
    written_ = 0;
    return false;
  }
  const unsigned connection = port_->Connection();
  port_->PrepareRetry();
  if (port_->Connection() != connection) {
    // A new printer: the set-up again, and nothing of what was pending; the
    // page in progress is sent again whole by the page printer.
    confirmed_at_loss_ = SheetsConfirmed();
    status_.Reset();
    buffer_ = pjl_ ? tv::printer_port::PjlJobStart(pjl_job_) : std::string();
    if (setup_) buffer_ += setup_();
    written_ = 0;
    ascii_selected_ = false;
    replaced_ = true;
    if (in_page_) page_lost_ = true;
  }
  return true;
}

void PrinterOutput::WaitWithRetry(const std::function<tv::printer_port::PortWriteResult()>& wait) {
  for (;;) {
    Flush();
    if (given_up_ || stopped_) return;
    const tv::printer_port::PortWriteResult r = wait();
    if (r.ok && !r.interrupted) return;
    if (r.interrupted) {
      if (operator_.WaitInterrupted() == Reply::kStop) {
        stopped_ = true;
        return;
      }
      continue;
    }
    if (r.lost && !in_page_) {
      lost_at_end_ = true;
      return;
    }
    // A stall (a printer that does not take or end the job): the operator
    // may wait on.
    if (!RetryAfterFailure()) return;
  }
}

void PrinterOutput::BeginPage() {
  in_page_ = true;
  page_lost_ = false;
  page_begins_ = taken_ + (buffer_.size() - written_);
}

bool PrinterOutput::EndPage(bool last) {
  WaitWithRetry([&] {
    // The page's own bytes may stay on the way, unless it is the last or
    // it went to a printer that is gone.
    const uint64_t page_bytes = taken_ > page_begins_ ? taken_ - page_begins_ : 0;
    return port_->DrainTo(last || page_lost_ ? 0 : page_bytes);
  });
  in_page_ = false;
  return !std::exchange(page_lost_, false);
}

tv::Status PrinterOutput::WritePlain(std::string_view bytes) {
  const tv::Error refused{"the printer refused the set-up"};
  if (plain_failed_) return refused;
  buffer_.append(bytes);
  if (WriteOut()) return {};
  // The bytes after the one refused are never sent.
  buffer_.clear();
  written_ = 0;
  plain_failed_ = true;
  return refused;
}

void PrinterOutput::DeliverPending(bool at_once) {
  if (!port_) return;
  if (!awaiting_retry_ && !plain_failed_) WriteOut(/*at_exit=*/true, at_once);
  buffer_.clear();
  written_ = 0;
}

bool PrinterOutput::Reconnect() {
  const unsigned connection = port_->Connection();
  in_page_ = false;
  if (!RetryAfterFailure() || port_->Connection() == connection) return false;
  lost_at_end_ = false;
  return true;
}

void PrinterOutput::UsePjl(tv::printer_port::PjlJob job, unsigned copies) {
  pjl_ = true;
  status_ = tv::printer_port::PjlStatus(job.name);
  pjl_job_ = std::move(job);
  copies_ = copies > 0 ? copies : 1;
  confirms_ = port_ && port_->HasBackChannel();
  if (confirms_) port_->SetBackChannel([this](std::string_view bytes) { status_.Feed(bytes); });
}

uint64_t PrinterOutput::SheetsConfirmed() const {
  // A printer that counts each sheet once, whatever the copies, is thought
  // to have printed fewer: the sheets go again rather than missing.
  return confirms_ ? status_.PagesPrinted() / copies_ : 0;
}

tv::Status PrinterOutput::Close() {
  if (!port_) return {};
  in_page_ = false;  // what is lost now is the whole job's end
  if (!plain_failed_ && !given_up_ && !stopped_) {
    if (pjl_) SendToPrinter(tv::printer_port::PjlJobEnd(pjl_job_));
    WaitWithRetry([&] { return port_->Drain(); });
    // The printer reports the end once it printed the last page.
    while (confirms_ && !lost_at_end_ && !given_up_ && !stopped_ && !status_.JobEnded()) {
      WaitWithRetry([&] { return port_->AwaitBackChannel(); });
    }
    if (!lost_at_end_ && !given_up_ && !stopped_) WaitWithRetry([&] { return port_->Finish(); });
  }
  if (!port_->Close()) return tv::Error{"closing the printer output"};
  if (lost_at_end_) return tv::Error{kLostAtEndText};
  return {};
}

}  // namespace tv::tolvane
