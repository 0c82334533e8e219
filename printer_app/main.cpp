// tolvane-printer-app: an IPP Everywhere printer for PCL laser printers
// without Chinese fonts. Phones and computers print to it as to any
// driverless printer: Chinese plain text with the printer's soft fonts,
// pictures (PWG and Apple raster, JPEG, PNG) as PCL raster graphics.
//
//   tolvane-printer-app server [-o NAME=VALUE ...]     run the printer server
//   tolvane-printer-app add -d NAME -m tolvane_pcl -v tolvane-socket://HOST
//   tolvane-printer-app submit -d NAME FILE
//
// and the library's other sub-commands (printers, jobs, status, cancel,
// delete, modify, shutdown, ...).
#include <pappl/pappl.h>

#include "printer_app/app_system.h"

#ifndef TOLVANE_VERSION
#define TOLVANE_VERSION "0"
#endif

int main(int argc, char* argv[]) {
  return papplMainloop(argc, argv, TOLVANE_VERSION, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                       nullptr, tv::printer_app::CreateSystem, nullptr, nullptr);
}
