// Printer device control: what an open handle is, and raw mode for a
// character device, in the manner of the DOS device-information word.
//
// Here a handle is a POSIX file descriptor. Bit 7 of the information word
// is set for a character device (S_ISCHR, or a socket); bit 5 is set when
// the device is in raw mode (a terminal line with no input or output
// processing, its XON/XOFF and RTS/CTS flow control left as configured; a device that is not a
// terminal has no cooked mode and always reads as raw).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tv::devctl {

inline constexpr uint16_t kIsDeviceBit = 0x0080;
inline constexpr uint16_t kRawModeBit = 0x0020;

uint16_t GetDeviceInfo(int handle);
bool IsDevice(int handle);
// w = (GetDeviceInfo(handle) & 0x00FF) | 0x0020; when bit 7 of w is set the
// device is switched to raw mode; a disk file is left alone. Failures are
// ignored.
void SetRawMode(int handle);

// Where a DOS printer name goes: "LPT1".."LPT3" and "PRN" -> /dev/lp0../dev/lp2,
// "COM1", "COM2" -> /dev/ttyS0, /dev/ttyS1, "NUL" -> /dev/null (any case, an
// optional trailing colon). Any other name is returned unchanged (a path;
// "-" and "socket://" names are handled by the caller).
std::string DevicePathFor(std::string_view name);

}  // namespace tv::devctl
