#include "common/platform/program_exit.h"

#include <cstdio>

namespace platform {

void RunTimeErrorStop(int number, const std::string& detail) {
  std::fflush(stdout);
  if (detail.empty()) {
    std::fprintf(stderr, "Runtime error %d\n", number);
  } else {
    std::fprintf(stderr, "Runtime error %d: %s\n", number, detail.c_str());
  }
  std::fflush(stderr);
  throw ProgramExit{number};
}

}  // namespace platform
