// English labels for the printer settings on the library's web page of
// printing defaults, which names each setting by its attribute. A script
// the page's footer loads gives each of them its label, and each keyword
// its words; a browser without scripts shows the attribute names. The
// labels never reach IPP: the library's strings resources would (and
// list the printer's languages twice over IPP).
#pragma once

#include <pappl/pappl.h>

#include <string>
#include <vector>

namespace tv::printer_app {

// Where the system serves the script.
inline constexpr char kWebLabelsPath[] = "/tolvane-labels.js";

// The script, for the settings and the font files of `font_names`
// (offered by their names in lower case, shown as they are).
std::string WebLabelsScript(const std::vector<std::string>& font_names);

// Serves the script; the footer's HTML must load it.
void AddWebLabels(pappl_system_t* system, const std::vector<std::string>& font_names);

}  // namespace tv::printer_app
