// The printer memory test: downloads soft fonts of 94 all-black 48 x 48 dot
// characters, one after another, until a write to the printer fails or
// 65535 fonts have been sent, and advises the hpSoft setting of the print
// driver: the number of the font set reached minus 40.
#pragma once

#include <string>
#include <vector>

#include "common/platform/text_console.h"
#include "tarnis/port_opener.h"

namespace tv::tarnis {

inline constexpr unsigned kLastSet = 65535;
inline constexpr unsigned kFirstCode = 33;
inline constexpr unsigned kLastCode = 126;
// Sets the printer needs besides the hpSoft fonts of the print driver; of
// 600-dpi sets, whose characters take four times the memory, a quarter.
inline constexpr unsigned kSetsKeptFree = 40;
inline constexpr unsigned kFineSetsKeptFree = 10;

// The port named by the command line, used as given; "LPT1" when there is
// none. A name that begins with a DOS device name is cut to its first 4
// characters (LPT1: gives LPT1, COM10 gives COM1); any other name (a device
// path, socket://HOST[:PORT]) is taken whole.
std::string PortNameFrom(const std::vector<std::string>& args);
// "--600" (or "/600", "-600") before the port: the sets are 600-dpi soft
// fonts of 96 x 96 dot characters, as tolvane sends with a 96-dot font file
// and RESOLUTION=600, and the advice is for them.
bool AsksForFineSets(const std::vector<std::string>& args);
// "-h", "--help" or "/?": only the banner with its usage is written.
bool AsksForUsage(const std::vector<std::string>& args);

// Runs the whole program on `console` and returns its exit code (0 at every
// end; a Ctrl-Break ends it through the console with exit code 255).
int RunMemoryTest(const std::vector<std::string>& args, platform::TextConsole& console,
                  PortOpener& opener);

}  // namespace tv::tarnis
