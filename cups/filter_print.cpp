#include "cups/filter_print.h"

#include <memory>
#include <optional>

#include "common/printer_port/fd_port.h"
#include "tolvane/core/reader_options.h"
#include "tolvane/printer/document_pipeline.h"
#include "tolvane/printer/page_header.h"
#include "tolvane/printer/page_title.h"
#include "tolvane/printer/print_session.h"

namespace tv::cups {
namespace {

using tolvane::PrintSettings;

// The printer side's operator and progress for a job of the scheduler:
// nobody to ask. A printing error means the device (the scheduler's
// backend) is gone, so the job is given up and the scheduler's retry policy
// decides; a cancelled job stops at the write it interrupted (the job
// ends with StoppedError()).
class SchedulerOperator final : public tolvane::PrinterOperator, public tolvane::PrintProgress {
 public:
  SchedulerOperator(JobReport& report, const std::function<bool()>& cancelled)
      : report_(report), cancelled_(cancelled) {}

  bool RetryAfterPrintingError() override { return false; }
  tolvane::Reply WaitInterrupted() override {
    return cancelled_() ? tolvane::Reply::kStop : tolvane::Reply::kGoOn;
  }
  tolvane::PauseReply PauseAfterPage() override { return tolvane::PauseReply::kNoMorePauses; }

  tolvane::Reply EncodingInDoubt(std::string_view chosen) override {
    report_.Warning("the text was read as " + std::string(chosen) +
                    ", but it reads nearly as well in another encoding; give the job its "
                    "charset to be sure");
    return tolvane::Reply::kGoOn;
  }
  tolvane::Reply InvalidSequences(uint64_t count) override {
    report_.Warning(std::to_string(count) + " invalid byte sequences of the text printed as ??");
    return tolvane::Reply::kGoOn;
  }
  tolvane::Reply PagesCounted(uint64_t pages, uint64_t not_in_font) override {
    pages_ = pages;
    if (not_in_font > 0) {
      report_.Warning(std::to_string(not_in_font) + " characters have no glyph in the font file");
    }
    return tolvane::Reply::kGoOn;
  }
  tolvane::Reply DownloadStarted(uint64_t page_number, int to_send) override {
    report_.Info("Printing page " + std::to_string(page_number) + " (" + std::to_string(++sent_) +
                 " of " + std::to_string(pages_) + "), " + std::to_string(to_send) +
                 " glyphs to send");
    return tolvane::Reply::kGoOn;
  }
  tolvane::Reply GlyphSent(int) override { return tolvane::Reply::kGoOn; }

 private:
  JobReport& report_;
  const std::function<bool()>& cancelled_;
  uint64_t pages_ = 0;
  uint64_t sent_ = 0;
};

// The soft-font page printer, with the scheduler's page accounting after
// each sheet (a page, or two with NUP=2) and a stop between pages when the
// job is cancelled. With a title, each page's number line shows it, its
// glyphs listed with the page's.
class AccountedPagePrinter final : public tolvane::PagePrinter {
 public:
  AccountedPagePrinter(tolvane::PagePrinter& inner, JobReport& report, int copies,
                       int pages_a_sheet, const std::function<bool()>& cancelled,
                       const tolvane::PageTitle* title, tolvane::PageCodeList& list)
      : inner_(inner),
        report_(report),
        copies_(copies),
        pages_a_sheet_(pages_a_sheet),
        cancelled_(cancelled),
        title_(title),
        list_(list) {}

  Status PrintPage(const tolvane::PrintedPage& page) override {
    if (cancelled_()) return Error{kCancelledText, 0, ErrorKind::kCancelled};
    tolvane::PrintedPage with_title = page;
    std::string title;
    if (title_ != nullptr) {
      title = title_->OnPage(list_);
      with_title.title = &title;
    }
    if (Status printed = inner_.PrintPage(with_title); !printed) return printed;
    last_page_ = page.number;
    ++pages;
    if (++on_sheet_ == pages_a_sheet_) EndSheet();
    return {};
  }
  Status EndDocument() override {
    if (Status ended = inner_.EndDocument(); !ended) return ended;
    if (on_sheet_ > 0) EndSheet();
    return {};
  }
  uint64_t pages = 0;

 private:
  // The page log counts sheets: one a page (by its number), or one for
  // each two pages.
  void EndSheet() {
    ++sheets_;
    report_.Page(pages_a_sheet_ == 1 ? last_page_ : sheets_, copies_);
    on_sheet_ = 0;
  }

  tolvane::PagePrinter& inner_;
  JobReport& report_;
  int copies_;
  int pages_a_sheet_;
  int on_sheet_ = 0;
  uint64_t sheets_ = 0;
  uint64_t last_page_ = 0;
  const std::function<bool()>& cancelled_;
  const tolvane::PageTitle* title_;
  tolvane::PageCodeList& list_;
};

}  // namespace

FilterPrintResult PrintJobDocument(const FilterJob& job, const std::string& font_path,
                                   const std::string& input_path, std::string_view shown_name,
                                   int out_fd, JobReport& report,
                                   const std::function<bool()>& cancelled) {
  printer_port::PortOptions port_options;
  port_options.break_pending = cancelled;
  return PrintJobDocument(job, font_path, input_path, shown_name,
                          std::make_unique<printer_port::FdPort>(out_fd, false, port_options),
                          "the standard output", report, cancelled);
}

FilterPrintResult PrintJobDocument(const FilterJob& job, const std::string& font_path,
                                   const std::string& input_path, std::string_view shown_name,
                                   std::unique_ptr<printer_port::PrinterPort> port,
                                   std::string_view port_name, JobReport& report,
                                   const std::function<bool()>& cancelled) {
  const std::string write_error = "cannot write to " + std::string(port_name);
  FilterPrintResult result;
  PrintSettings s = job.settings;
  s.FontFileName = font_path;
  s.PAUSE = false;  // nobody at the printer

  SchedulerOperator op(report, cancelled);
  tolvane::PrintSession session(s, op, op);
  const Expected<tolvane::FontFileCheck> check = session.OpenFont();
  if (!check) return {Error{check.error()}, 0};
  if (check->too_small) report.Warning(tolvane::kFontTooSmallText);

  tolvane::InputFile& input = session.input();
  if (Status opened = input.Open(input_path); !opened) return {opened, 0};

  if (!session.Connect(std::move(port))) return {Error{write_error}, 0};
  // The job's title (UTF-8, as the scheduler hands names over) in the
  // document's font, read as the text is.
  tolvane::PageTitle title;
  if (s.FILENAME) {
    tolvane::PageReadState& read = session.read_state();
    if (Status read_title =
            title.Read(shown_name, tolvane::ReadUtf8Page, tolvane::ReaderOptionsOf(s),
                       read.unicode.glyphs, s.LINEWIDTH);
        !read_title) {
      return {read_title, 0};
    }
    title.ReserveRoom(*read.list);
  }
  // HEADER: the job's title, the date and the page in the top margin.
  std::optional<tolvane::HeaderPagePrinter> header;
  if (s.HEADER) {
    tolvane::PageReadState& read = session.read_state();
    header.emplace(session.page_printer(), *read.list, s.LINEWIDTH, tolvane::HeaderDate());
    if (Status named =
            header->ReadName(shown_name, tolvane::ReaderOptionsOf(s), read.unicode.glyphs);
        !named) {
      return {named, 0};
    }
  }
  AccountedPagePrinter accounted(
      header ? static_cast<tolvane::PagePrinter&>(*header) : session.page_printer(), report,
      s.COPIES, s.NUP, cancelled, s.FILENAME ? &title : nullptr, *session.read_state().list);
  const Expected<uint64_t> printed = session.PrintDocument(shown_name, accounted);
  result.pages = accounted.pages;
  if (!printed) {
    session.DeliverPending();
    result.status = Error{printed.error()};
    return result;
  }
  if (Status closed = input.Close(); !closed) result.status = closed;
  if (!session.Close() && result.status) result.status = Error{write_error};
  return result;
}

}  // namespace tv::cups
