// tolvane-filter: the print scheduler's filter for Chinese plain text on a
// PCL printer without Chinese fonts.
//
//   tolvane-filter job-id user title copies options [file]
//
// Reads the file, or standard input, prints it with the print driver's
// pipeline and writes the PCL to standard output, nothing else there. The
// scheduler reads standard error: INFO:, WARNING: and ERROR: lines for the
// job's state message and log, PAGE: lines for page accounting. Never asks
// anything, never opens a device; ends with 1 when the job failed. SIGTERM
// (a cancelled job) stops the printing; the filter's files are removed on
// every way out.
#include <cups/cups.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "common/platform/files.h"
#include "common/platform/installed_data.h"
#include "cups/filter_print.h"
#include "cups/job_font.h"
#include "cups/job_options.h"
#include "cups/queue_defaults.h"

#ifndef TOLVANE_FONT_DIR
#define TOLVANE_FONT_DIR "/usr/share/tolvane"
#endif
#ifndef TOLVANE_FONT_DIR_FROM_FILTER
#define TOLVANE_FONT_DIR_FROM_FILTER "../../../share/tolvane"
#endif

namespace {

namespace fs = std::filesystem;

volatile sig_atomic_t g_cancelled = 0;

// A cancelled job: the pipeline stops at the next page, or at the write
// that waits on the scheduler's backend (the signal interrupts it).
void OnTerminate(int) { g_cancelled = 1; }

// One whole line on standard error per message.
void Say(const char* prefix, std::string_view text) {
  std::string line = std::string(prefix) + ": ";
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  for (size_t done = 0; done < line.size();) {
    const ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

class StderrReport : public tv::cups::JobReport {
 public:
  void Info(std::string_view text) override { Say("INFO", text); }
  void Warning(std::string_view text) override { Say("WARNING", text); }
  void Page(uint64_t number, int copies) override {
    Say("PAGE", std::to_string(number) + " " + std::to_string(copies));
  }
};

// A directory of the filter's own under the scheduler's TMPDIR, removed
// with what is in it when the filter ends.
class ScratchDir {
 public:
  bool Make() {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tolvane_XXXXXX";
    if (mkdtemp(path_.data()) != nullptr) return true;
    path_.clear();
    return false;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The document's charset as the job submitted it: from CONTENT_TYPE when
// the scheduler passed its parameters, else from the job's
// document-format-supplied, asked of the scheduler (which hands filters the
// bare media type).
std::optional<std::string> DocumentCharset(const char* job_id) {
  if (const char* type = std::getenv("CONTENT_TYPE")) {
    if (auto charset = tv::cups::CharsetOfMediaType(type)) return charset;
  }
  char* end = nullptr;
  const long id = std::strtol(job_id, &end, 10);
  if (id <= 0 || *end != '\0') return std::nullopt;
  constexpr int kAnyAddressFamily = 0;
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, kAnyAddressFamily, cupsEncryption(),
                              1, 5000, nullptr);
  if (http == nullptr) return std::nullopt;
  httpSetTimeout(http, 5.0, nullptr, nullptr);
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "document-format-supplied");
  std::optional<std::string> charset;
  if (ipp_t* response = cupsDoRequest(http, request, "/")) {
    if (ipp_attribute_t* a =
            ippFindAttribute(response, "document-format-supplied", IPP_TAG_MIMETYPE)) {
      charset = tv::cups::CharsetOfMediaType(ippGetString(a, 0, nullptr));
    }
    ippDelete(response);
  }
  httpClose(http);
  return charset;
}

// Copies standard input into a file (the driver reads a document twice:
// the pre-scan, then the pages).
bool CopyStandardInput(const std::string& to, std::string* error) {
  const int in = STDIN_FILENO;
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool ok = out >= 0;
  char block[65536];
  while (ok && !g_cancelled) {
    const ssize_t n = read(in, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) *error = std::string("cannot read the document: ") + std::strerror(errno);
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = write(out, block + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        *error = std::string("cannot copy the document: ") + std::strerror(errno);
        ok = false;
      } else {
        done += w;
      }
    }
  }
  if (out >= 0 && close(out) != 0 && ok) {
    *error = std::string("cannot copy the document: ") + std::strerror(errno);
    ok = false;
  }
  return ok && !g_cancelled;
}

// The font directory: TOLVANE_FONT_DIR in the environment, which a site
// sets with the scheduler's SetEnv; else the installed one as it lies from
// the filter's own directory (wherever the installation was put), else the
// one the build was configured for.
std::string FontDirectory() {
  const char* dir = std::getenv("TOLVANE_FONT_DIR");
  if (dir && *dir) return dir;
  return tv::platform::InstalledDataDirectory(tv::platform::OwnProgramPath(),
                                              TOLVANE_FONT_DIR_FROM_FILTER, TOLVANE_FONT_DIR);
}

int Fail(std::string_view message) {
  Say("ERROR", message);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n",
                 argc > 0 ? argv[0] : "tolvane-filter");
    return 1;
  }
  struct sigaction term {};
  term.sa_handler = OnTerminate;  // no SA_RESTART: a blocked write returns
  sigemptyset(&term.sa_mask);
  sigaction(SIGTERM, &term, nullptr);

  tv::cups::JobRequest request;
  request.options = tv::cups::QueueDefaults(std::getenv("PPD"));
  cups_option_t* options = nullptr;
  const int count = cupsParseOptions(argv[5], 0, &options);
  for (int i = 0; i < count; ++i) request.options.push_back({options[i].name, options[i].value});
  cupsFreeOptions(count, options);
  request.copies = argv[4];
  request.title = argv[3];
  request.document_charset = DocumentCharset(argv[1]);

  auto job = tv::cups::MapJobOptions(request);
  if (!job) return Fail(job.error());
  for (const std::string& w : job->warnings) Say("WARNING", w);
  std::string font_path, error;
  if (!tv::cups::LocateJobFont(*job, FontDirectory(), &font_path, &error)) return Fail(error);

  ScratchDir scratch;
  std::string document;
  if (argc == 7) {
    document = argv[6];
  } else {
    if (!scratch.Make()) {
      return Fail(std::string("cannot make a temporary directory: ") + std::strerror(errno));
    }
    document = scratch.path() + "/document";
    if (!CopyStandardInput(document, &error)) return g_cancelled ? 1 : Fail(error);
  }
  StderrReport report;
  const tv::cups::FilterPrintResult result =
      tv::cups::PrintJobDocument(*job, font_path, document, request.title, STDOUT_FILENO, report,
                                 [] { return g_cancelled != 0; });
  if (g_cancelled) {
    Say("INFO", tv::cups::kCancelledText);
    return 1;
  }
  if (!result.status) return Fail(result.status.error());
  Say("INFO", "Printed " + std::to_string(result.pages) + (result.pages == 1 ? " page" : " pages"));
  return 0;
}
