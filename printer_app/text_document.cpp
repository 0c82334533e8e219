#include "printer_app/text_document.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "common/platform/files.h"
#include "common/platform/installed_data.h"
#include "cups/filter_print.h"
#include "cups/job_font.h"
#include "cups/job_options.h"
#include "printer_app/app_settings.h"
#include "printer_app/device_port.h"
#include "printer_app/pcl_driver.h"

#ifndef TOLVANE_FONT_DIR
#define TOLVANE_FONT_DIR "/usr/share/tolvane"
#endif
#ifndef TOLVANE_FONT_DIR_FROM_PROGRAM
#define TOLVANE_FONT_DIR_FROM_PROGRAM ""
#endif

namespace tv::printer_app {
namespace {

std::string& FontDirectoryValue() {
  static std::string directory;
  return directory;
}

// The job's state message and log.
class DeviceJobReport final : public cups::JobReport {
 public:
  explicit DeviceJobReport(pappl_job_t* job) : job_(job) {}
  void Info(std::string_view text) override {
    papplJobSetMessage(job_, "%.*s", static_cast<int>(text.size()), text.data());
  }
  void Warning(std::string_view text) override {
    papplLogJob(job_, PAPPL_LOGLEVEL_WARN, "%.*s", static_cast<int>(text.size()), text.data());
    papplJobSetMessage(job_, "%.*s", static_cast<int>(text.size()), text.data());
  }
  void Page(uint64_t, int copies) override { papplJobSetImpressionsCompleted(job_, copies); }

 private:
  pappl_job_t* job_;
};

std::string AttributeText(pappl_job_t* job, const char* name) {
  ipp_attribute_t* attr = papplJobGetAttribute(job, name);
  if (attr == nullptr) return {};
  char buffer[1024];
  ippAttributeString(attr, buffer, sizeof buffer);
  return buffer;
}

bool Fail(pappl_job_t* job, const std::string& message) {
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", message.c_str());
  papplJobSetMessage(job, "%s", message.c_str());
  return false;
}

// The paper and the orientation of the job (its own, else the printer's
// defaults), as the print server's job options name them.
void AddPaperOptions(pappl_job_t* job, std::vector<cups::JobOption>& options) {
  pappl_pr_options_t* combined = papplJobCreatePrintOptions(job, 1, false);
  if (combined == nullptr) return;
  if (combined->media.size_name[0] != '\0') {
    options.push_back({"media", combined->media.size_name});
  }
  if (combined->orientation_requested == IPP_ORIENT_LANDSCAPE ||
      combined->orientation_requested == IPP_ORIENT_REVERSE_LANDSCAPE) {
    options.push_back({"orientation-requested",
                       std::to_string(static_cast<int>(combined->orientation_requested))});
  }
  papplJobDeletePrintOptions(combined);
}

// The job's document file, once the whole document is in. With many jobs
// arriving at once the library may start a job while it still receives
// the document.
const char* DocumentFile(pappl_job_t* job) {
  using namespace std::chrono_literals;
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  for (;;) {
    const char* file = papplJobGetFilename(job);
    const bool incoming =
        (papplJobGetReasons(job) & (PAPPL_JREASON_JOB_INCOMING | PAPPL_JREASON_JOB_SPOOLING)) != 0;
    if (file != nullptr && !incoming && access(file, R_OK) == 0) return file;
    if (papplJobIsCanceled(job) || std::chrono::steady_clock::now() >= give_up) return nullptr;
    std::this_thread::sleep_for(20ms);
  }
}

// The text/plain filter: the job's settings as the print server's job
// options, then the filter's own printing of a document.
bool PrintTextJobOnce(pappl_job_t* job, pappl_device_t* device) {
  const char* document = DocumentFile(job);
  if (document == nullptr) return Fail(job, "the job's document did not arrive");
  cups::JobRequest request;
  request.options = JobOptionsOf(job, FontFileNames());
  if (const std::string copies = AttributeText(job, "copies"); !copies.empty()) {
    request.copies = copies;
  }
  if (const std::string ranges = AttributeText(job, "page-ranges"); !ranges.empty()) {
    request.options.push_back({"page-ranges", ranges});
  }
  AddPaperOptions(job, request.options);
  const char* name = papplJobGetName(job);
  request.title = name != nullptr ? name : "";

  Expected<cups::FilterJob> mapped = cups::MapJobOptions(request);
  if (!mapped) return Fail(job, mapped.error());
  for (const std::string& w : mapped->warnings) {
    papplLogJob(job, PAPPL_LOGLEVEL_WARN, "%s", w.c_str());
  }
  std::string font_path, error;
  if (!cups::LocateJobFont(*mapped, FontDirectory(), &font_path, &error)) return Fail(job, error);

  DeviceJobReport report(job);
  const auto cancelled = [job] { return papplJobIsCanceled(job); };
  std::string failure;  // on the way to the printer
  const cups::FilterPrintResult result = cups::PrintJobDocument(
      *mapped, font_path, document, request.title,
      std::make_unique<DevicePort>(device, cancelled, &failure), "the printer", report, cancelled);
  if (!result.status) return Fail(job, failure.empty() ? result.status.error() : failure);
  return true;
}

// With many jobs arriving at once the library may start a job twice at the
// same time (the second start then ends when the first does, and the
// document is gone after the first), or two jobs of one printer at once. A
// job is printed once: a second start waits for the first and gives its
// result.
bool PrintTextJob(pappl_job_t* job, pappl_device_t* device, void*) {
  struct Run {
    bool done = false;
    bool ok = false;
  };
  static std::mutex mutex;
  static std::condition_variable ended;
  static std::map<std::pair<int, int>, Run> runs;
  const std::pair<int, int> key{papplPrinterGetID(papplJobGetPrinter(job)), papplJobGetID(job)};
  std::unique_lock lock(mutex);
  const auto [run, first] = runs.try_emplace(key);
  if (!first) {
    papplLogJob(job, PAPPL_LOGLEVEL_DEBUG, "The job was started again; it prints once.");
    ended.wait(lock, [&] { return run->second.done; });
    return run->second.ok;
  }
  // Nor does one printer print two jobs at once: their bytes would mix.
  static std::map<int, std::mutex> printers;
  std::mutex& printer = printers[key.first];
  lock.unlock();
  bool ok = false;
  {
    std::lock_guard printing(printer);
    ok = PrintTextJobOnce(job, device);
  }
  lock.lock();
  run->second = {true, ok};
  ended.notify_all();
  return ok;
}

}  // namespace

void SetFontDirectory(std::string directory) { FontDirectoryValue() = std::move(directory); }

const std::string& FontDirectory() {
  std::string& directory = FontDirectoryValue();
  if (directory.empty()) {
    const char* env = std::getenv("TOLVANE_FONT_DIR");
    directory = env != nullptr && *env ? std::string(env)
                                       : platform::InstalledDataDirectory(
                                             platform::OwnProgramPath(),
                                             TOLVANE_FONT_DIR_FROM_PROGRAM, TOLVANE_FONT_DIR);
  }
  return directory;
}

std::vector<std::string> FontFileNames() {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(FontDirectory(), ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.front() == '.' || name.size() > tolvane::kNameLimit) continue;
    cups::FilterJob probe;
    probe.font_name = name;
    std::string path, error;
    if (cups::LocateJobFont(probe, FontDirectory(), &path, &error)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void AddTextFilter(pappl_system_t* system) {
  papplSystemAddMIMEFilter(system, "text/plain", kPclFormat, PrintTextJob, nullptr);
}

}  // namespace tv::printer_app
