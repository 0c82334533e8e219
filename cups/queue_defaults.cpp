/*
 * Walks the options of a PPD through libcups and returns keyword and default choice as JobOption
 * pairs, in the PPD's order, to stand ahead of a job's own options.
 */
#include "cups/queue_defaults.h"

#include <cups/ppd.h>

#include <cstring>

namespace tv::cups {

std::vector<JobOption> QueueDefaults(const char* ppd_path) {
  std::vector<JobOption> defaults;
  if (ppd_path == nullptr || *ppd_path == '\0') return defaults;
  ppd_file_t* ppd = ppdOpenFile(ppd_path);
  if (ppd == nullptr) return defaults;
  for (ppd_option_t* o = ppdFirstOption(ppd); o != nullptr; o = ppdNextOption(ppd)) {
    // The driver's own options, and the paper.
    const bool wanted =
        std::strncmp(o->keyword, "Tolvane", 7) == 0 || std::strcmp(o->keyword, "PageSize") == 0;
    if (wanted && o->defchoice[0] != '\0') {
      defaults.push_back({o->keyword, o->defchoice});
    }
  }
  // The pairs hold std::string copies, so they outlive the PPD.
  ppdClose(ppd);
  return defaults;
}

}  // namespace tv::cups
