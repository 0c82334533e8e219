// A print job wrapped in a PJL job, and the status reports a PJL printer
// sends back unasked on the same connection: a page printed ("@PJL USTATUS
// PAGE" and its count) and the job's end ("@PJL USTATUS JOB", END). Each
// report is a PJL line, lines of values, and a form feed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace tv::printer_port {

// The universal exit language command: the printer leaves the language
// it is in and reads PJL.
inline constexpr char kUniversalExit[] = "\x1b%-12345X";

struct PjlJob {
  // The job's name, which the printer gives back in its reports. Quotes
  // and control characters are left out.
  std::string name = "tolvane";
  // Sent as "@PJL SET RESOLUTION=N" for the job when not 0.
  unsigned resolution = 0;
};

// What goes before the PCL: the exit to PJL, unsolicited job and page
// status turned on, the job begun and the printer switched to PCL.
std::string PjlJobStart(const PjlJob& job);
// What goes after the PCL: the exit to PJL, the job's end and the exit
// again, which leaves the printer ready for the next job.
std::string PjlJobEnd(const PjlJob& job);

// Reads the reports as they come, in pieces of any size.
class PjlStatus {
 public:
  explicit PjlStatus(std::string job_name = "tolvane") : name_(std::move(job_name)) {}
  void Feed(std::string_view bytes);
  // The count of the last page report: pages printed since the job began.
  uint64_t PagesPrinted() const { return pages_; }
  // The printer reported the end of this job (it has printed it).
  bool JobEnded() const { return job_ended_; }
  // For a new connection, whose printer knows nothing of the last one.
  void Reset();

 private:
  void Report(std::string_view report);

  std::string name_;
  std::string partial_;  // a report not yet ended by its form feed
  uint64_t pages_ = 0;
  bool job_ended_ = false;
};

}  // namespace tv::printer_port
