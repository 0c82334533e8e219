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
    if (std::strncmp(o->keyword, "Tolvane", 7) == 0 && o->defchoice[0] != '\0') {
      defaults.push_back({o->keyword, o->defchoice});
    }
  }
  ppdClose(ppd);
  return defaults;
}

}  // namespace tv::cups
