// What the printer side needs from the front end above it, declared here so
// that it depends on nothing there: a person (or a policy) at the printer,
// and someone to report the progress of the downloads to. The driver's
// console implements both; a filter without a console has its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/expected.h"

namespace tv::tolvane {

// What the front end answers when the printer side tells it something or
// waits on it: go on, or stop the document now (Ctrl-C at the console, a
// job cancelled by the print scheduler). After a stop the printer side
// sends nothing more and the document ends with StoppedError(); the front
// end then acts on it (the driver ends the program as the key asked).
// clang-format off
enum class [[nodiscard]] Reply : uint8_t { kGoOn, kStop };

// The answer at the pause after a page.
enum class [[nodiscard]] PauseReply : uint8_t { kPauseAgain, kNoMorePauses, kStop };
// clang-format on

// The error that ends a document the front end stopped.
inline tv::Error StoppedError() { return {"printing stopped", 0, tv::ErrorKind::kCancelled}; }

class PrinterOperator {
 public:
  virtual ~PrinterOperator() = default;
  // The printer stopped taking bytes. True: write again from the very byte
  // that failed; false: give up (the bytes from that one on are dropped and
  // nothing more is sent).
  virtual bool RetryAfterPrintingError() = 0;
  // A wait for the device was interrupted by a signal: wait on, or stop
  // (a pending Ctrl-Break, a cancelled job).
  virtual Reply WaitInterrupted() = 0;
  // After a page when PAUSE is on.
  virtual PauseReply PauseAfterPage() = 0;
};

// Each report may be answered with a stop.
class PrintProgress {
 public:
  virtual ~PrintProgress() = default;
  // ENCODING=AUTO: the pre-scan found the document to be UTF-8 text (told
  // before PagesCounted).
  virtual Reply ReadAsUtf8() { return Reply::kGoOn; }
  // ENCODING=AUTO: the document is UTF-16 text (it has the byte-order mark).
  virtual Reply ReadAsUtf16() { return Reply::kGoOn; }
  // ENCODING=AUTO: the encoding chosen ("GB2312" or "UTF-8") is in doubt:
  // the text read nearly as well the other way (told before PagesCounted).
  virtual Reply EncodingInDoubt(std::string_view /*chosen*/) { return Reply::kGoOn; }
  // The document held invalid sequences of its encoding, each printed as
  // "??" (a Unicode reader's count; told before PagesCounted).
  virtual Reply InvalidSequences(uint64_t /*count*/) { return Reply::kGoOn; }
  // The pre-scan counted the pages of the document that will be printed,
  // and on them the characters that the font has no glyph for.
  virtual Reply PagesCounted(uint64_t pages, uint64_t not_in_font) = 0;
  // The download pass of a page begins; the printer lacks `to_send` of its
  // glyphs.
  virtual Reply DownloadStarted(uint64_t page_number, int to_send) = 0;
  // One glyph went; `left` are still to send.
  virtual Reply GlyphSent(int left) = 0;
  // The connection to a network printer was lost while the page was sent;
  // the page goes again whole to the new connection.
  virtual Reply PageSentAgain(uint64_t /*page_number*/) { return Reply::kGoOn; }
  // The connection to a network printer was lost while page `lost_page`
  // was sent: the document goes again from its first page in range,
  // `first_page` (the pages before `lost_page` may print twice).
  virtual Reply PrintingAgain(uint64_t /*first_page*/, uint64_t /*lost_page*/) {
    return Reply::kGoOn;
  }
};

}  // namespace tv::tolvane
