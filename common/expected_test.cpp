#include "common/expected.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

// Reading the wrong side of an Expected is a fault of the program: it stops
// in every build, not only where assertions are compiled in.
TEST(ExpectedDeathTest, TheWrongSideStopsInEveryBuild) {
  const Expected<int> failed = Error{"no value"};
  const Expected<int> held = 7;
  const Status fine;
  EXPECT_DEATH((void)failed.value(), "the value of a failed Expected");
  EXPECT_DEATH((void)held.failure(), "the error of an Expected that holds a value");
  EXPECT_DEATH((void)fine.failure(), "the error of a Status that is success");
  EXPECT_EQ(*held, 7);
}

}  // namespace
}  // namespace tv
