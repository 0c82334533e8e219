// What the printer side needs from the front end above it, declared here so
// that it depends on nothing there: a person (or a policy) at the printer,
// and someone to report the progress of the downloads to. The driver's
// console implements both; a filter without a console has its own.
#pragma once

#include <cstdint>
#include <string_view>

namespace tolvane {

class PrinterOperator {
 public:
  virtual ~PrinterOperator() = default;
  // The printer stopped taking bytes. True: write again from the very byte
  // that failed; false: give up (the bytes from that one on are dropped and
  // nothing more is sent).
  virtual bool RetryAfterPrintingError() = 0;
  // A wait for the device was interrupted by a signal; the front end acts
  // on it (a pending Ctrl-Break ends the program) or returns to go on.
  virtual void WaitInterrupted() = 0;
  // After a page when PAUSE is on. False: no more pauses for this document.
  virtual bool PauseAfterPage() = 0;
};

class PrintProgress {
 public:
  virtual ~PrintProgress() = default;
  // ENCODING=AUTO: the pre-scan found the document to be UTF-8 text (told
  // before PagesCounted).
  virtual void ReadAsUtf8() {}
  // ENCODING=AUTO: the document is UTF-16 text (it has the byte-order mark).
  virtual void ReadAsUtf16() {}
  // ENCODING=AUTO: the encoding chosen ("GB2312" or "UTF-8") is in doubt:
  // the text read nearly as well the other way (told before PagesCounted).
  virtual void EncodingInDoubt(std::string_view /*chosen*/) {}
  // The document held invalid sequences of its encoding, each printed as
  // "??" (a Unicode reader's count; told before PagesCounted).
  virtual void InvalidSequences(uint64_t /*count*/) {}
  // The pre-scan counted the pages of the document that will be printed,
  // and on them the characters that the font has no glyph for.
  virtual void PagesCounted(uint64_t pages, uint64_t not_in_font) = 0;
  // The download pass of a page begins; the printer lacks `to_send` of its
  // glyphs.
  virtual void DownloadStarted(uint64_t page_number, int to_send) = 0;
  // One glyph went; `left` are still to send.
  virtual void GlyphSent(int left) = 0;
  // The connection to a network printer was lost while the page was sent;
  // the page goes again whole to the new connection.
  virtual void PageSentAgain(uint64_t /*page_number*/) {}
  // The connection to a network printer was lost while page `lost_page`
  // was sent: the document goes again from its first page in range,
  // `first_page` (the pages before `lost_page` may print twice).
  virtual void PrintingAgain(uint64_t /*first_page*/, uint64_t /*lost_page*/) {}
};

}  // namespace tolvane
