// The font file a job of the print server names, found in the font
// directory: its path, and the glyph size and rows that its size tells
// (or a Unicode font file, told by its magic string). Shared by the filter
// and the printer application, so that both print a job alike.
#pragma once

#include <string>

#include "cups/job_options.h"

namespace tv::cups {

// Sets `path` to the font file of `job` in `directory` and the job's
// HZSIZE, HZSKIP and HZHEADER as the file tells them; false with the
// message in `error` when it is missing or not a font file.
bool LocateJobFont(FilterJob& job, const std::string& directory, std::string* path,
                   std::string* error);

}  // namespace tv::cups
