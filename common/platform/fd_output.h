// Writing all of a byte string to a file descriptor.
#pragma once

#include <string_view>

namespace tv::platform {

// Writes every byte, going on after a signal interrupted the write. False
// when the descriptor refuses them.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace tv::platform
