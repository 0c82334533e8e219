// TV_CHECK: an assertion of an invariant that the program itself keeps,
// on in every build. A broken invariant is a fault of the program, not of
// its input: the program stops at once with the message on standard error
// rather than go on with corrupt state (and corrupt output).
#pragma once

#include <cstdio>
#include <cstdlib>

#define TV_CHECK(condition, message)                                                     \
  do {                                                                                   \
    if (!(condition)) [[unlikely]] {                                                     \
      std::fprintf(stderr, "internal error: %s (%s:%d)\n", message, __FILE__, __LINE__); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)
