// Where the driver finds its Chinese font file: the name as written (from
// the current directory), else in the program's own directory, else among
// the font files installed with the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tv::tolvane {

// The directories of the installed font files for the program at
// `program_path`, in the order they are tried: the one that lies where the
// installation put it beside the program (share/tolvane from bin/), then
// the one the build was configured for.
std::vector<std::string> InstalledFontDirectories(std::string_view program_path);

// The path to open for the font file `name`: `name` itself when it is
// absolute or names an existing file; else the first existing file of that
// name in the program's directory or an installed font directory; else
// `name` (whose open then fails with the name as the user wrote it).
std::string FontFileToOpen(std::string_view name, std::string_view program_path,
                           const std::vector<std::string>& installed_dirs);

}  // namespace tv::tolvane
