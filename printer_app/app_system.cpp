/*
 * Builds the print server from the command line's options. CreateSystem checks the port and the
 * log level before it creates anything, then makes the system, opens its listeners, and registers
 * the device, driver, text filter and document typing. The saved state is loaded last, because the
 * printers in it are made again through the driver callback, which needs the driver list and the
 * font directory in place. A null result means that no system is left behind.
 */
#include "printer_app/app_system.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "printer_app/document_type.h"
#include "printer_app/pcl_driver.h"
#include "printer_app/socket_device.h"
#include "printer_app/text_document.h"
#include "printer_app/web_labels.h"

#ifndef TOLVANE_VERSION
// Must be a string literal, as the footer below joins it to its neighbours at compile time.
#define TOLVANE_VERSION "0"
#endif

namespace tv::printer_app {
namespace {

// The fallback stands in only for an option that is absent; one given as empty text comes back
// empty.
std::string Option(const char* name, int count, cups_option_t* options,
                   std::string_view fallback = {}) {
  const char* v = cupsGetOption(name, count, options);
  return v != nullptr ? std::string(v) : std::string(fallback);
}

// Root gets a system-wide file, other users one of their own. With HOME=/home/u and no
// XDG_CONFIG_HOME this gives /home/u/.config/tolvane-printer-app.state; variables set to empty
// text count as unset.
std::string DefaultStateFile() {
  if (geteuid() == 0) return std::string("/var/lib/") + kAppName + ".state";
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config) {
    return std::string(config) + "/" + kAppName + ".state";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && *home ? home : papplGetTempDir()) + "/.config/" + kAppName +
         ".state";
}

bool ParseLogLevel(std::string_view name, pappl_loglevel_t* level) {
  struct Named {
    std::string_view name;
    pappl_loglevel_t level;
  };
  static constexpr Named kLevels[] = {
      {"debug", PAPPL_LOGLEVEL_DEBUG}, {"info", PAPPL_LOGLEVEL_INFO},
      {"warn", PAPPL_LOGLEVEL_WARN},   {"error", PAPPL_LOGLEVEL_ERROR},
      {"fatal", PAPPL_LOGLEVEL_FATAL},
  };
  for (const Named& n : kLevels) {
    // The match is exact, so "Info" is refused. `level` is written only on a match.
    if (n.name == name) {
      *level = n.level;
      return true;
    }
  }
  return false;
}

// `state_file` is the address of the static string in CreateSystem, handed over with the callback.
bool Save(pappl_system_t* system, void* state_file) {
  return papplSystemSaveState(system, static_cast<const std::string*>(state_file)->c_str());
}

}  // namespace

pappl_system_t* CreateSystem(int num_options, cups_option_t* options, void*) {
  // Stays 0 when the option is absent, which leaves the choice of port to the library.
  int port = 0;
  if (const std::string v = Option("server-port", num_options, options); !v.empty()) {
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
    // The end pointer is compared as well because from_chars stops at the first odd character:
    // "631x" would otherwise pass as 631.
    if (ec != std::errc() || end != v.data() + v.size() || port < 1 || port > 65535) {
      std::fprintf(stderr, "%s: server-port=%s is not a port number 1..65535\n", kAppName,
                   v.c_str());
      return nullptr;
    }
  }
  pappl_loglevel_t level = PAPPL_LOGLEVEL_INFO;
  if (const std::string v = Option("log-level", num_options, options, "info");
      !ParseLogLevel(v, &level)) {
    std::fprintf(stderr, "%s: log-level=%s is not debug, info, warn, error or fatal\n", kAppName,
                 v.c_str());
    return nullptr;
  }
  const std::string log_file = Option("log-file", num_options, options, "-");
  const std::string spool = Option("spool-directory", num_options, options);
  const std::string listen = Option("listen-hostname", num_options, options);
  // Kept for the save callback for as long as the system runs.
  static std::string state_file;
  state_file = Option("state-file", num_options, options, DefaultStateFile());

  // A server for this machine alone has no use for TLS (and no name a
  // certificate could carry).
  pappl_soptions_t system_options = PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE |
                                    PAPPL_SOPTIONS_WEB_LOG | PAPPL_SOPTIONS_WEB_SECURITY;
  if (listen == "localhost") system_options |= PAPPL_SOPTIONS_NO_TLS;
  pappl_system_t* system = papplSystemCreate(system_options, "Tolvane", port, "_print,_universal",
                                             spool.empty() ? nullptr : spool.c_str(),
                                             log_file.c_str(), level, nullptr, false);
  if (system == nullptr) return nullptr;
  // The local socket of the other sub-commands is the main loop's own.
  if (!papplSystemAddListeners(system, listen.empty() ? nullptr : listen.c_str())) {
    std::fprintf(stderr, "%s: cannot listen on port %d\n", kAppName, port);
    // The system exists by now, so it has to be deleted before the null return.
    papplSystemDelete(system);
    return nullptr;
  }
  // Comes before the calls below that use FontFileNames, here for the web labels and in the driver
  // callback for each printer's font setting.
  if (const std::string fonts = Option("font-directory", num_options, options); !fonts.empty()) {
    SetFontDirectory(fonts);
  }
  AddSocketDevice();
  int num_drivers = 0;
  pappl_pr_driver_t* drivers = Drivers(&num_drivers);
  papplSystemSetPrinterDrivers(system, num_drivers, drivers, AutoAddCallback, PrinterCreated,
                               DriverCallback, nullptr);
  AddTextFilter(system);
  SetDocumentTyping(system);
  AddWebLabels(system, FontFileNames());
  papplSystemSetFooterHTML(system, (std::string("Tolvane " TOLVANE_VERSION
                                                ": Chinese text on PCL printers without Chinese "
                                                "fonts<script src=\"") +
                                    kWebLabelsPath + "\"></script>")
                                       .c_str());
  pappl_version_t version{};
  papplCopyString(version.name, "Tolvane", sizeof version.name);
  papplCopyString(version.sversion, TOLVANE_VERSION, sizeof version.sversion);
  papplSystemSetVersions(system, 1, &version);

  papplSystemLoadState(system, state_file.c_str());
  // The callback gets the address of the string, not a copy, which is why the string is static.
  papplSystemSetSaveCallback(system, Save, &state_file);
  return system;
}

}  // namespace tv::printer_app
