#include "common/devctl/device_control.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>

#include "common/text_util.h"

namespace tv::devctl {
namespace {

// The flags that a raw terminal line has cleared or set: no input or output
// processing, 8 data bits without parity, no echo, no signals. The flow
// control (IXON, IXOFF, CRTSCTS) stays as the line was configured: a serial
// printer holds the data back with XOFF or RTS/CTS when its buffer is full.
struct RawFlags {
  tcflag_t iflag_off = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL;
  tcflag_t oflag_off = OPOST;
  tcflag_t lflag_off = ECHO | ECHONL | ICANON | ISIG | IEXTEN;
};

bool IsRawTerminal(const termios& t) {
  const RawFlags raw;
  return (t.c_iflag & raw.iflag_off) == 0 && (t.c_oflag & raw.oflag_off) == 0 &&
         (t.c_lflag & raw.lflag_off) == 0 && (t.c_cflag & PARENB) == 0 &&
         (t.c_cflag & CSIZE) == CS8;
}

void MakeRaw(termios& t) {
  const RawFlags raw;
  t.c_iflag &= ~raw.iflag_off;
  t.c_oflag &= ~raw.oflag_off;
  t.c_lflag &= ~raw.lflag_off;
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

}  // namespace

uint16_t GetDeviceInfo(int handle) {
  struct stat st {};
  if (fstat(handle, &st) != 0) return 0;
  if (!S_ISCHR(st.st_mode) && !S_ISSOCK(st.st_mode)) return 0;
  uint16_t word = kIsDeviceBit;
  termios t{};
  if (isatty(handle) && tcgetattr(handle, &t) == 0) {
    if (IsRawTerminal(t)) word |= kRawModeBit;
  } else {
    // A device that is not a terminal line has no cooked mode.
    word |= kRawModeBit;
  }
  return word;
}

bool IsDevice(int handle) { return (GetDeviceInfo(handle) & kIsDeviceBit) != 0; }

void SetRawMode(int handle) {
  const uint16_t word = (GetDeviceInfo(handle) & 0x00FF) | kRawModeBit;
  if ((word & kIsDeviceBit) == 0) return;  // a disk file is left alone
  termios t{};
  if (!isatty(handle) || tcgetattr(handle, &t) != 0) return;
  MakeRaw(t);
  // Pending output is sent under the old settings first.
  (void)tcsetattr(handle, TCSADRAIN, &t);
}

std::string DevicePathFor(std::string_view name) {
  std::string_view bare = name;
  if (!bare.empty() && bare.back() == ':') bare.remove_suffix(1);
  const std::string upper = tv::UpperCase(bare);
  struct Mapping {
    const char* dos;
    const char* path;
  };
  static constexpr std::array<Mapping, 7> kDevices = {{
      {"LPT1", "/dev/lp0"},
      {"LPT2", "/dev/lp1"},
      {"LPT3", "/dev/lp2"},
      {"PRN", "/dev/lp0"},
      {"COM1", "/dev/ttyS0"},
      {"COM2", "/dev/ttyS1"},
      {"NUL", "/dev/null"},
  }};
  for (const Mapping& m : kDevices) {
    if (upper == m.dos) return m.path;
  }
  return std::string(name);
}

}  // namespace tv::devctl
