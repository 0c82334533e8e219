// The printer application's one driver, for PCL laser printers without
// Chinese fonts: what the library is told about such a printer (paper,
// resolutions, the raster it takes) and the callbacks that print its jobs.
#pragma once

#include <pappl/pappl.h>

namespace tv::printer_app {

inline constexpr const char kDriverName[] = "tolvane_pcl";
inline constexpr const char kDriverDescription[] = "PCL laser printer without Chinese fonts";
// The printer's own language, as the library names a printer's format.
inline constexpr const char kPclFormat[] = "application/vnd.hp-pcl";

// The library's driver list.
pappl_pr_driver_t* Drivers(int* count);

// Fills in the driver data of a new printer (pappl_pr_driver_cb_t).
bool DriverCallback(pappl_system_t* system, const char* driver_name, const char* device_uri,
                    const char* device_id, pappl_pr_driver_data_t* data, ipp_t** attrs,
                    void* context);

// A printer made with the driver: its toner, of unknown level
// (pappl_pr_create_cb_t).
void PrinterCreated(pappl_printer_t* printer, void* context);

// The driver for a device found by its IEEE 1284 id: any PCL printer
// (pappl_pr_autoadd_cb_t).
const char* AutoAddCallback(const char* device_info, const char* device_uri, const char* device_id,
                            void* context);

}  // namespace tv::printer_app
