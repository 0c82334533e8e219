// One job printed by the print driver's pipeline for the filter: the text
// file read page by page, the glyphs each page needs downloaded, the PCL
// written to standard output, and the driver's messages and pages handed
// to a report instead of a console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cups/job_options.h"

namespace tv::cups {

class JobReport {
 public:
  virtual ~JobReport() = default;
  virtual void Info(std::string_view text) = 0;
  virtual void Error(std::string_view text) = 0;
  // A page went out, printed `copies` times.
  virtual void Page(uint64_t number, int copies) = 0;
};

struct DriverRunResult {
  bool ok = false;
  uint64_t pages = 0;
};

// Prints the text file at `input_path` with the job's settings and the
// font file at `font_path`; `scratch_dir` is a private directory for the
// run's own files.
DriverRunResult PrintWithDriver(const FilterJob& job, const std::string& font_path,
                                const std::string& input_path, const std::string& scratch_dir,
                                JobReport& report);

}  // namespace tv::cups
