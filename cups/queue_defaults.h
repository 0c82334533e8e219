// The queue's defaults for the driver's options, read from its PPD.
#pragma once

#include <string>
#include <vector>

#include "cups/job_options.h"

namespace tv::cups {

// The default choice of every Tolvane* option and of PageSize in the PPD at
// `ppd_path`; nothing when there is no PPD or it cannot be read.
std::vector<JobOption> QueueDefaults(const char* ppd_path);

}  // namespace tv::cups
