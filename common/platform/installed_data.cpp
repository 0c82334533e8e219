/*
 * Lists the places where the data may lie, working on the path text alone, and then asks the file
 * system which of them is a directory. InstalledDataDirectory walks the list in order, so the
 * place beside the program wins over the compiled-in one.
 */
#include "common/platform/installed_data.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "common/platform/files.h"

namespace tv::platform {

std::vector<std::string> InstalledDataCandidates(std::string_view program_path,
                                                 std::string_view from_program,
                                                 std::string_view compiled_in) {
  std::vector<std::string> places;
  const std::string_view program_dir = DirectoryPart(program_path);
  if (!program_dir.empty() && !from_program.empty()) {
    // Normalizing removes "bin/.." by text, so "/usr/bin/" with "../share/x" becomes
    // "/usr/share/x" and can be recognized below as equal to compiled_in.
    places.push_back(
        (std::filesystem::path(program_dir) / from_program).lexically_normal().string());
    // "dir/" and "dir" are one place.
    if (places.back().size() > 1 && places.back().back() == '/') places.back().pop_back();
  }
  if (!compiled_in.empty() &&
      std::find(places.begin(), places.end(), compiled_in) == places.end()) {
    places.emplace_back(compiled_in);
  }
  return places;
}

std::string InstalledDataDirectory(std::string_view program_path, std::string_view from_program,
                                   std::string_view compiled_in) {
  for (const std::string& place :
       InstalledDataCandidates(program_path, from_program, compiled_in)) {
    struct stat st {};
    if (stat(place.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return place;
  }
  return std::string(compiled_in);
}

}  // namespace tv::platform
