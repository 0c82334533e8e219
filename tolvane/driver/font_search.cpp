/*
 * Resolves a font name to a path by probing for existing files in a fixed order; nothing is opened
 * here, so a name found nowhere comes back unchanged and the caller's open reports it.
 */
#include "tolvane/driver/font_search.h"

#include "common/platform/files.h"
#include "common/platform/installed_data.h"

#ifndef TOLVANE_FONT_DIR
#define TOLVANE_FONT_DIR "/usr/local/share/tolvane"
#endif
#ifndef TOLVANE_FONT_DIR_FROM_PROGRAM
#define TOLVANE_FONT_DIR_FROM_PROGRAM "../share/tolvane"
#endif

namespace tv::tolvane {

std::vector<std::string> InstalledFontDirectories(std::string_view program_path) {
  return platform::InstalledDataCandidates(program_path, TOLVANE_FONT_DIR_FROM_PROGRAM,
                                           TOLVANE_FONT_DIR);
}

std::string FontFileToOpen(std::string_view name, std::string_view program_path,
                           const std::vector<std::string>& installed_dirs) {
  const std::string written(name);
  // A leading slash of either kind counts as absolute and skips the search. A relative name with a
  // directory part is still tried under each place.
  if (written.empty() || written.front() == '/' || written.front() == '\\') return written;
  auto exists = [](const std::string& path) { return platform::FileIdOf(path).has_value(); };
  if (exists(written)) return written;
  std::vector<std::string> places;
  // A bare program name adds no place, as dir.back() below needs a non-empty string; entries of
  // installed_dirs must be non-empty too.
  if (const std::string_view dir = platform::DirectoryPart(program_path); !dir.empty()) {
    places.emplace_back(dir);
  }
  places.insert(places.end(), installed_dirs.begin(), installed_dirs.end());
  for (const std::string& dir : places) {
    const std::string path = dir + (dir.back() == '/' ? "" : "/") + written;
    if (exists(path)) return path;
  }
  return written;
}

}  // namespace tv::tolvane
