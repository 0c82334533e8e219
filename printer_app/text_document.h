// Plain text jobs of the printer application: printed by the print
// driver's session exactly as the print server's filter prints them, with
// the printer's settings and the job's own, the PCL to the printer's
// device.
#pragma once

#include <pappl/pappl.h>

#include <string>
#include <vector>

namespace tv::printer_app {

// Where the font files are: set once at start-up (the server's
// font-directory option), else TOLVANE_FONT_DIR in the environment, else
// the installed directory.
void SetFontDirectory(std::string directory);
const std::string& FontDirectory();
// The font files in it, by name, sorted.
std::vector<std::string> FontFileNames();

// Registers the text/plain filter with the system.
void AddTextFilter(pappl_system_t* system);

}  // namespace tv::printer_app
