// The printer application's own job and printer attributes (the library's
// "vendor" attributes): a job's value where the job gives one, else the
// printer's "NAME-default".
#pragma once

#include <pappl/pappl.h>

#include <optional>
#include <string>

namespace tv::printer_app {

// The value of attribute `name` for `job` as text (a keyword, a name, an
// integer in decimal, a boolean as "true" or "false"), or nothing when
// neither the job nor the printer has one.
std::optional<std::string> VendorValue(pappl_job_t* job, const char* name);

}  // namespace tv::printer_app
