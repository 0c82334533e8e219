// The print scheduler's job, as the settings the print driver prints it
// with. The job's options come as name/value pairs: the queue's defaults
// (from its PPD) first, then the job's own, a later pair winning. Standard
// job options (copies, page-ranges, page-left, page-top, lpi, cpi, collate)
// and the driver's own (the Tolvane* keywords of the PPD) are mapped; any
// other option is left to the scheduler.
//
// A pure function, so that anything that hands over a job's options (the
// filter, or a printer application calling the same library) maps them
// the same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"
#include "tolvane/core/settings.h"

namespace tv::cups {

struct JobOption {
  std::string name;
  std::string value;
};

// What the scheduler tells about one job.
struct JobRequest {
  std::vector<JobOption> options;  // the queue's defaults, then the job's
  std::string copies = "1";        // the copies argument
  std::string title;               // the job's title (shown beside page numbers)
  // The charset named by the document format ("text/plain;charset=big5"),
  // when the filter learnt it; a `document-charset` option is used else,
  // then the queue's TolvaneCharset, then AUTO (a UTF-8 file as UTF-8, any
  // other as GB2312/HZ).
  std::optional<std::string> document_charset;
};

struct FilterJob {
  tolvane::PrintSettings settings;
  std::string font_name;              // a file name in the font directory
  std::vector<std::string> warnings;  // options that could not be honoured as asked
};

// The settings for the job, starting from `defaults`; an error for a value
// that cannot be printed as asked (an unknown charset, a page range the
// driver cannot select, a number out of range).
Expected<FilterJob> MapJobOptions(const JobRequest& job,
                                  const tolvane::PrintSettings& defaults = {});

// The charset parameter of a MIME media type ("text/plain; charset=Big5"
// gives "Big5"), when there is one.
std::optional<std::string> CharsetOfMediaType(std::string_view media_type);

// The font file the queue names when it names none.
inline constexpr const char kDefaultFontName[] = "CCLIB.24";

}  // namespace tv::cups
