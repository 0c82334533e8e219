/*
 * Checks InputFile on temporary files and a few system paths: refills, rewinding, the SUB end,
 * refused opens and a failing read. Most tests drain the input through AtEnd and ReadByte, the
 * pair that triggers the refills.
 */
#include "tolvane/text/input_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tolvane/text/text_test_support.h"

namespace tv::tolvane {
namespace {

using testing::TempFile;

std::string ReadAll(InputFile& in) {
  std::string bytes;
  while (!in.AtEnd()) bytes += static_cast<char>(in.ReadByte());
  return bytes;
}

TEST(InputFile, ReadsAcrossBufferRefillsAndRewinds) {
  std::string bytes;
  // That is 98321 bytes, more than three buffers hold. 32768 is no multiple of 26, so a buffer
  // skipped or read twice would change the letters.
  for (size_t i = 0; i < 3 * kInputBufferSize + 17; ++i) bytes += static_cast<char>('a' + i % 26);
  TempFile file(bytes);
  InputFile in;
  ASSERT_TRUE(in.Open(file.path()));
  EXPECT_EQ(ReadAll(in), bytes);
  EXPECT_EQ(in.Offset(), bytes.size());
  EXPECT_TRUE(in.AtEnd());
  ASSERT_TRUE(in.Rewind());
  EXPECT_EQ(in.Offset(), 0u);
  EXPECT_EQ(ReadAll(in), bytes);
}

TEST(InputFile, SubEndsTheInputEvenAtABufferBoundary) {
  std::string bytes(kInputBufferSize, 'x');
  // The literal is in two parts because the a of "after" would otherwise be read as a hex digit of
  // the escape.
  bytes +=
      "\x1a"
      "after";
  TempFile file(bytes);
  InputFile in;
  ASSERT_TRUE(in.Open(file.path()));
  EXPECT_EQ(ReadAll(in), std::string(kInputBufferSize, 'x'));
  EXPECT_TRUE(in.AtEnd());
  // AtEnd does not consume the SUB, so asking again gives the same answer.
  EXPECT_TRUE(in.AtEnd());
}

TEST(InputFile, EmptyFileIsAtEnd) {
  TempFile file("");
  InputFile in;
  ASSERT_TRUE(in.Open(file.path()));
  EXPECT_TRUE(in.AtEnd());
}

TEST(InputFile, MissingFileOrDirectoryDoesNotOpen) {
  InputFile in;
  EXPECT_FALSE(in.Open("/nonexistent/dir/FILE.GB"));
  EXPECT_FALSE(in.IsOpen());
  EXPECT_FALSE(in.Open("/tmp"));
  EXPECT_TRUE(in.AtEnd());
}

// A read error ends the input and is kept as a disk read error for the
// caller to report (reading /proc/self/mem at offset 0 fails with EIO).
TEST(InputFile, ReadErrorEndsTheInputAndIsKept) {
  InputFile in;
  ASSERT_TRUE(in.Open("/proc/self/mem"));
  // Opening reads nothing; the error comes with the first Fill, inside AtEnd.
  EXPECT_FALSE(in.failure());
  EXPECT_TRUE(in.AtEnd());
  ASSERT_TRUE(in.failure());
  EXPECT_EQ(in.failure()->run_time_error, 100);
  EXPECT_EQ(in.failure()->message, "reading the input file");
  EXPECT_TRUE(in.AtEnd());
}

}  // namespace
}  // namespace tv::tolvane
