// The printer application's system: the library's server with its
// listeners, spool, log and state file, and the application's driver and
// document filters, made from the `server` sub-command's -o options:
//
//   server-port=N         the IPP and web port (else the library's choice)
//   listen-hostname=NAME  listen on this name only (else every address);
//                         localhost serves this machine alone, without TLS
//   spool-directory=DIR   job files
//   state-file=FILE       printers and their settings, kept across restarts
//   font-directory=DIR    the Chinese font files (else the installed ones)
//   log-file=FILE         "-" for standard error (the default)
//   log-level=LEVEL       debug, info, warn, error or fatal
#pragma once

#include <pappl/pappl.h>

namespace tv::printer_app {

inline constexpr const char kAppName[] = "tolvane-printer-app";

// pappl_ml_system_cb_t; nullptr (after a message) when an option is wrong.
pappl_system_t* CreateSystem(int num_options, cups_option_t* options, void* context);

}  // namespace tv::printer_app
