// The screen back end for output that is not a terminal (a pipe, a file):
// every finished console line once, as plain text without cursor codes; a
// prompt is shown as a line of its own when the program waits for a key.
#pragma once

#include <memory>

#include "common/platform/screen.h"

namespace tv::platform {

// `prompt_fd`, when not -1, is a terminal on which the operator answers
// prompts though the output goes elsewhere (to a file, say): each prompt is
// also shown there. The back end closes it.
std::unique_ptr<ScreenBackend> MakePlainBackend(int fd, int prompt_fd = -1);

}  // namespace tv::platform
