// The screen back end for output that is not a terminal (a pipe, a file):
// every finished console line once, as plain text without cursor codes; a
// prompt is shown as a line of its own when the program waits for a key.
#pragma once

#include <memory>

#include "common/platform/screen.h"

namespace platform {

std::unique_ptr<ScreenBackend> MakePlainBackend(int fd);

}  // namespace platform
