// The independent PCL interpreter that shows what a printer would print:
// gpcl6 on PATH, else the one in ../shared/tools beside the checkout (or
// only the one the environment's TV_GPCL6 names). A
// check that needs it and does not find it never passes unseen: it says
// "render check skipped" (the test command counts those lines), and under
// CI (CI=true) it fails.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tv::test {

// The interpreter's path; empty when there is none.
const std::string& Gpcl6Path();

// Why a render check did not run, as the test command counts it.
std::string NoGpcl6Text();
// CI=true (or any value but empty, 0 or false): skipped checks fail.
bool RunningUnderCi();

// For a check inside a test that goes on without it: true when gpcl6 is
// there; else says so (a failure under CI) and gives false.
bool RenderCheckCanRun();

// The pages gpcl6 draws from the PCL file, as raw PBM images (P4) at
// `dpi`, written under `dir`. A job gpcl6 does not take is a failure.
std::vector<std::string> RenderPages(const std::string& pcl_file, const std::string& dir,
                                     int dpi = 300);

// A raw PBM page: its size and its dots.
struct PbmImage {
  int width = 0;
  int height = 0;
  size_t data = 0;  // offset of the first row in `bytes`
  std::string bytes;

  static PbmImage Parse(std::string pbm);
  bool Black(int x, int y) const;
  // The smallest box holding every black dot in the rectangle [x0, x1) x
  // [y0, y1); empty (x0 >= x1) when there is none.
  struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1; }
  };
  Box InkBox(int x0, int y0, int x1, int y1) const;
  Box InkBox() const { return InkBox(0, 0, width, height); }
};

}  // namespace tv::test

// At the start of a test (or its SetUp) that cannot run without gpcl6.
#define TV_REQUIRE_GPCL6()                                         \
  do {                                                             \
    if (::tv::test::Gpcl6Path().empty()) {                         \
      if (::tv::test::RunningUnderCi()) {                          \
        GTEST_FAIL() << ::tv::test::NoGpcl6Text() << " (CI=true)"; \
      }                                                            \
      GTEST_SKIP() << ::tv::test::NoGpcl6Text();                   \
    }                                                              \
  } while (false)
