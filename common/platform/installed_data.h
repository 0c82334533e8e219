// Where a program finds the data installed with it (the font files). The
// build knows two places: the data directory as it lies from the directory
// the program is installed in (so that a prefix chosen only when installing,
// and a staging tree that is not yet at its place, both work), and the full
// path it was configured for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tv::platform {

// The places to look, in order: `from_program` (a relative path) taken
// from the directory of `program_path` (both left out when either is
// empty), then `compiled_in`. A place named twice is given once.
std::vector<std::string> InstalledDataCandidates(std::string_view program_path,
                                                 std::string_view from_program,
                                                 std::string_view compiled_in);

// The first of those that is an existing directory, else `compiled_in`
// (so that a message names the place the build was made for).
std::string InstalledDataDirectory(std::string_view program_path, std::string_view from_program,
                                   std::string_view compiled_in);

}  // namespace tv::platform
