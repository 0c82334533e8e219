// One job printed by the print driver's pipeline for the filter: a print
// session like the driver's, the PCL to standard output, and instead of a
// console a report of the job's progress and pages. Never asks anyone: a
// printing error gives the job up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/printer_port/printer_port.h"
#include "cups/job_options.h"

namespace tv::cups {

class JobReport {
 public:
  virtual ~JobReport() = default;
  virtual void Info(std::string_view text) = 0;
  virtual void Warning(std::string_view text) = 0;
  // A page went out, to be printed `copies` times.
  virtual void Page(uint64_t number, int copies) = 0;
};

struct FilterPrintResult {
  Status status;       // the error that ended the job early
  uint64_t pages = 0;  // pages sent
};

// Prints the text file at `input_path` with the job's settings and the font
// file at `font_path`; the page-number line shows `shown_name` (with
// TolvaneTitle: the job's title, UTF-8, in the glyphs of the font). PCL goes to
// `out_fd`. `cancelled` is asked between pages and while a write waits: true
// stops the job (an error of kind kCancelled, nothing more sent).
FilterPrintResult PrintJobDocument(const FilterJob& job, const std::string& font_path,
                                   const std::string& input_path, std::string_view shown_name,
                                   int out_fd, JobReport& report,
                                   const std::function<bool()>& cancelled);
// The same with the PCL to `port` (the printer application's device);
// `port_name` names it in the error of a failed write.
FilterPrintResult PrintJobDocument(const FilterJob& job, const std::string& font_path,
                                   const std::string& input_path, std::string_view shown_name,
                                   std::unique_ptr<printer_port::PrinterPort> port,
                                   std::string_view port_name, JobReport& report,
                                   const std::function<bool()>& cancelled);

// The error of a job stopped by `cancelled`.
inline constexpr const char kCancelledText[] = "job cancelled";

}  // namespace tv::cups
