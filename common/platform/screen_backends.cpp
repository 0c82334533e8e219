#include <unistd.h>

#include "common/platform/plain_screen.h"
#include "common/platform/screen.h"

namespace platform {

ScreenChoice MakeScreenBackend(int fd) { return {25, MakePlainBackend(fd)}; }

}  // namespace platform
