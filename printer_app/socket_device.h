// The application's own network printer device: AppSocket, a raw TCP
// connection, under the scheme "tolvane-socket://HOST[:PORT]" (port 9100
// by default). It differs from the library's socket device in how a job
// ends: the connection is closed for sending and the printer's own close
// awaited, so that a job counts as printed only once the printer has read
// every byte; a reset on the way (the printer threw away what it had not
// printed) fails the job. Each job has a connection of its own. A printer
// that takes nothing is waited for while it keeps the connection, until the
// job is cancelled.
#pragma once

#include <pappl/pappl.h>

#include <functional>

#include "common/printer_port/printer_port.h"

namespace tv::printer_app {

inline constexpr char kSocketScheme[] = "tolvane-socket";

// Registers the scheme with the library, once its own schemes are in place
// (a scheme added before them would leave them out).
void AddSocketDevice();

// The connection of a device of this scheme for a job, made anew when the
// last job ended it (a printer that cannot be reached fails the job's first
// write); nullptr for a device of another scheme. `cancelled` is asked
// while the connection waits on the printer: true gives the wait up.
printer_port::PrinterPort* BeginSocketJob(pappl_device_t* device, std::function<bool()> cancelled);
// The job on the device has ended.
void EndSocketJob(pappl_device_t* device);

}  // namespace tv::printer_app
