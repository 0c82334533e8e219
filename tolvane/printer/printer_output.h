// The printer output: every byte for the printer passes through here.
//
// Bytes are collected in a buffer that grows to hold a whole page, so that
// each page goes to the port in one write, with exact accounting of what
// the device took. When a write fails or falls short, the first byte not
// taken is "the byte that failed": the operator is asked, and a retry
// writes again from that byte, so no byte is lost or sent twice. When the operator gives up, the
// bytes from the failed one on are dropped, so that the printer holds exactly what a byte-by-byte
// write would have given it, and nothing more is sent.
//
// The buffer is written out at every page end and before every wait for a
// key (Flush), and at every end of the program (DeliverPending, called by
// main). The printer set-up goes through WritePlain, without any prompt.
//
// A network printer whose connection drops is a new printer when the retry
// connects again: the bytes the kernel accepted may never have reached it,
// and it holds none of the soft fonts. So the retry sends the set-up again
// (SetPrinterSetUp), drops the rest of what was pending, and the page in
// progress (BeginPage..EndPage) is lost: its bytes are dropped until its
// end, EndPage says so, and the document pipeline prints the document
// again from its first page after resetting the slot cache
// (TakePrinterReplaced): the old printer may have thrown away pages it had
// acknowledged. At a page end the printer must have acknowledged every page
// before it, so the connection stays full while the next page is made and
// written (DrainTo); at the last page of a document, the whole stream
// (Drain); at the close it must end the job itself (Finish). A connection
// lost while earlier pages were still unacknowledged is found at a later
// page, which is then lost, so the document goes again from its first page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/printer_port/pjl.h"
#include "common/printer_port/printer_port.h"
#include "tolvane/printer/printer_operator.h"

namespace tv::tolvane {

// The message of the error that ends a document when the operator gives up.
inline constexpr const char kGivenUpText[] = "printing given up at a printing error";

inline constexpr const char kLostAtEndText[] =
    "the printer dropped the connection at the end of the job; what it had not printed is lost";

class PrinterOutput {
 public:
  // `op` is asked at a printing error; it outlives this object.
  PrinterOutput(std::unique_ptr<tv::printer_port::PrinterPort> port, PrinterOperator& op);

  // The printer write with operator retry. The bytes count as sent when the
  // call returns; they reach the device at the next Flush at the latest.
  void SendToPrinter(std::string_view bytes);
  // One byte of text (inline: page emission sends most bytes this way).
  void SendByte(uint8_t byte) {
    if (given_up_ || page_lost_ || stopped_) return;
    buffer_.push_back(static_cast<char>(byte));
    if (buffer_.size() >= kPageLimit) Flush();
  }
  // "\r\n".
  void SendLineEnd();
  // "\e&f1y2X" (execute the ASCII font macro) unless AsciiSelected is on;
  // then AsciiSelected is on.
  void SelectAsciiFont();
  // On while the ASCII font of macro 1 is the primary font as far as the
  // program knows. Page emission turns it off when it selects a soft font.
  bool AsciiSelected() const { return ascii_selected_; }
  void ClearAsciiSelected() { ascii_selected_ = false; }
  // For bytes put together elsewhere (page emission's lines): whether they
  // left the ASCII font selected.
  void SetAsciiSelected(bool on) { ascii_selected_ = on; }
  // The shifted form of the lines (EVICTION=FARTHEST): the ASCII font macro
  // whose font the printer has under the ASCII font's font ID (empty: none
  // known). A new macro ("/g") leaves the ID naming the font before until
  // the lines give it the new one.
  const std::string& AsciiFontIdMacro() const { return ascii_id_macro_; }
  void SetAsciiFontIdMacro(std::string macro) { ascii_id_macro_ = std::move(macro); }

  // Writes out everything sent so far; at a failure the operator is asked,
  // and the write is retried from the byte that failed.
  void Flush();

  // The set-up a new printer gets (after a reconnection), built when needed
  // from the settings as they then stand.
  void SetPrinterSetUp(std::function<std::string()> setup) { setup_ = std::move(setup); }
  // The bytes from here to EndPage are one page.
  void BeginPage();
  // Writes the page out and waits (with the operator's retry) until the
  // printer has acknowledged every page before it, and with `last` (the
  // document's last page) this one too. False when the page did not reach
  // the printer that now holds the connection: it must be sent again whole.
  bool EndPage(bool last = true);
  // True once after the printer was replaced by a new connection: the
  // caller forgets which glyphs the printer held.
  bool TakePrinterReplaced() { return std::exchange(replaced_, false); }
  // The page in progress went to a printer that is gone.
  bool PageLost() const { return page_lost_; }
  // The operator gave up at a printing error: nothing more is sent.
  bool GivenUp() const { return given_up_; }
  // Success while the output sends; else why nothing more is sent: the
  // operator gave up at a printing error (kGivenUpText), or stopped the
  // document at an interrupted wait (StoppedError).
  tv::Status Sending() const;

  // A plain write for the printer set-up: no prompt and no retry. An error
  // when the device refused a byte; the bytes after it are not sent, and
  // every later plain write fails too.
  tv::Status WritePlain(std::string_view bytes);

  // At every end of the program: writes out what was sent and not yet
  // written, without prompting; stops at the first failure. After ESC at
  // the printing-error prompt, the bytes from the failed byte on are
  // dropped instead. After a Ctrl-Break (`at_once`) only what the device
  // takes at once is written: nothing waits any more.
  void DeliverPending(bool at_once = false);

  // The normal end: writes out what is pending, waits until the printer
  // has acknowledged the whole stream and has ended the job on its side
  // (a network printer closes its side of the connection; with the
  // operator retry, like every printer write), then closes the device.
  // An error when closing failed or the connection was lost at the end
  // (LostAtEnd).
  tv::Status Close();
  // The printer reset the connection at the end of the job instead of
  // closing it: it threw away what it had not printed.
  bool LostAtEnd() const { return lost_at_end_; }
  // After LostAtEnd: asks the operator (a printing error), connects anew
  // and sends the set-up to the new printer, which holds nothing; the
  // caller sends the job again and closes once more. False when no new
  // connection was made (the operator gave up, or the printer is gone).
  bool Reconnect();

  // Wraps the job in a PJL job: the caller sends PjlJobStart(job) before
  // the set-up, a new connection gets it again before its set-up, and
  // Close sends PjlJobEnd. Where the printer talks back (a network
  // printer), its reports are read as they come: the pages it printed, and
  // at the close the job counts as done only once the printer reports its
  // end (bounded like every wait; a printer that closes first lost the
  // job). A file or a device only gets the wrapping. `copies` is how many
  // the printer makes of each sheet (its page count counts them all).
  void UsePjl(tv::printer_port::PjlJob job, unsigned copies);
  // The printer reports the sheets it printed (PJL and a back channel).
  bool ConfirmsSheets() const { return confirms_; }
  // Sheets the printer of this connection reported printed (0 when it does
  // not report them).
  uint64_t SheetsConfirmed() const;
  // The same for the connection that was lost last, as it stood when it
  // went (after TakePrinterReplaced or Reconnect).
  uint64_t SheetsConfirmedAtLoss() const { return confirmed_at_loss_; }

  // The port's file descriptor, for device control (-1 when none).
  int Fd() const { return port_ ? port_->Fd() : -1; }
  // Bytes the device has taken so far.
  uint64_t BytesTaken() const { return taken_; }

 private:
  // A page larger than this (more than the downloads of 87 soft fonts and
  // a page of text) is written out in parts of about this size.
  static constexpr size_t kPageLimit = size_t{4} << 20;

  // Writes buffer_[written_..] to the port; false at the first failure,
  // with written_ at the byte that failed. `at_once`: without waiting.
  bool WriteOut(bool at_exit = false, bool at_once = false);
  // After a failure: asks the operator, then prepares the retry; a new
  // connection is a new printer. False when the operator gave up.
  bool RetryAfterFailure();
  // Waits, with the operator's retry, for what `wait` waits for: the
  // printer acknowledging everything written (PrinterPort::Drain) or ending
  // the job (PrinterPort::Finish). A connection lost outside a page is
  // LostAtEnd: the whole job goes again, not the bytes from the failed one.
  void WaitWithRetry(const std::function<tv::printer_port::PortWriteResult()>& wait);

  std::unique_ptr<tv::printer_port::PrinterPort> port_;
  PrinterOperator& operator_;
  std::string buffer_;  // appended to with plain copies
  size_t written_ = 0;  // bytes of buffer_ the device has taken
  uint64_t taken_ = 0;
  bool ascii_selected_ = false;
  std::string ascii_id_macro_;
  // Set while the operator is asked about a failed byte: if the program
  // ends there, the bytes from that byte on are not delivered.
  bool awaiting_retry_ = false;
  bool plain_failed_ = false;
  bool given_up_ = false;
  bool stopped_ = false;
  std::function<std::string()> setup_;
  bool in_page_ = false;
  uint64_t page_begins_ = 0;  // the offset in the stream of the page's first byte
  bool page_lost_ = false;
  bool replaced_ = false;
  bool lost_at_end_ = false;
  bool pjl_ = false;
  tv::printer_port::PjlJob pjl_job_;
  bool confirms_ = false;
  unsigned copies_ = 1;
  tv::printer_port::PjlStatus status_;
  uint64_t confirmed_at_loss_ = 0;
};

}  // namespace tv::tolvane
