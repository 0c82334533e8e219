/*
 * Runs the headless back end against real files in the temporary directory: key lists are parsed,
 * pictures are written as keys are read, and one is decoded again with libpng to compare its dots.
 * Scripted key lists stand in for the terminal, so the number of reads fixes the number of
 * pictures.
 */
#include "glimra/png_backend.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/platform/program_exit.h"

namespace tv::glimra {
namespace {

TEST(ParseKeyListTest, NamesAndCodes) {
  auto keys = ParseKeyList("pgdn, SPACE,PgUp,esc,65");
  ASSERT_TRUE(keys);
  EXPECT_EQ(*keys, (std::deque<int>{0, 81, 32, 0, 73, 27, 65}));
  EXPECT_EQ(ParseKeyList(""), std::deque<int>{});
  // 0 and 256 lie just outside the accepted range, "pgdn,,esc" has an empty name in the middle,
  // and the minus sign of "-1" is not a digit.
  for (const char* bad : {"pgdown", "0", "256", "1x", "pgdn,,esc", "-1"}) {
    EXPECT_FALSE(ParseKeyList(bad)) << bad;
  }
}

TEST(PngSnapshotKeyboardTest, OnePicturePerKeyAsTheScreenShows) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("glimra_png_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  DisplayModel display;
  display.SetVideoMode(kVgaMode);
  display.SetBackground(1);
  display.StoreByte(479 * kLineBytes + 79, 0x01);  // the last dot
  PngSnapshotKeyboard keys(display, dir.string(),
                           std::make_unique<KeyListKeyboard>(*ParseKeyList("pgdn")));
  EXPECT_EQ(keys.ReadKey(), 0);
  EXPECT_EQ(keys.ReadKey(), 81);  // the second code of the key: no picture
  EXPECT_EQ(keys.ReadKey(), 27);
  // Three codes were read, but only the 0 and the final Esc, given once the list had run out,
  // started a new key.
  EXPECT_EQ(keys.Pictures(), 2);
  EXPECT_TRUE(std::filesystem::exists(dir / "glimra-001.png"));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "glimra-000.png").c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  // Background 1 shows as 0x0000AA: no red in the first byte, AA in the third.
  EXPECT_EQ(rgb[0], 0x00);
  EXPECT_EQ(rgb[2], 0xAA);
  EXPECT_EQ(rgb[rgb.size() - 1], 0xFF);
  EXPECT_EQ(rgb[rgb.size() - 4], 0xAA);  // the dot before the last one: blue
  std::filesystem::remove_all(dir);
}

TEST(PngSnapshotKeyboardTest, PicturesOfEarlierRunsAreKept) {
  auto dir = std::filesystem::temp_directory_path() / ("glimra_runs_" + std::to_string(getpid()));
  // Leftover pictures would shift the numbers expected below, so the directory must start out
  // absent.
  std::filesystem::remove_all(dir);
  DisplayModel display;
  display.SetVideoMode(kVgaMode);
  std::vector<std::string> written;
  auto run = [&](const std::filesystem::path& where) {
    PngSnapshotKeyboard keys(display, where.string(),
                             std::make_unique<KeyListKeyboard>(std::deque<int>{' '}),
                             [&](const std::string& path) { written.push_back(path); });
    // The first read takes the space and the second the Esc of the empty list, so each run writes
    // two pictures.
    keys.ReadKey();
    keys.ReadKey();
  };
  run(dir / "new");  // a missing directory is made
  EXPECT_EQ(written, (std::vector<std::string>{(dir / "new" / "glimra-000.png").string(),
                                               (dir / "new" / "glimra-001.png").string()}));
  // Numbers go on after the highest one there; other names do not count.
  std::filesystem::create_directories(dir / "old");
  // Only 007 counts: 1234x is not all digits, 99 has fewer than three, and the last has another
  // prefix. The next number is therefore 8.
  for (const char* name :
       {"glimra-007.png", "glimra-1234x.png", "glimra-99.png", "other-050.png"}) {
    std::ofstream(dir / "old" / name) << "kept";
  }
  written.clear();
  run(dir / "old");
  EXPECT_EQ(written, (std::vector<std::string>{(dir / "old" / "glimra-008.png").string(),
                                               (dir / "old" / "glimra-009.png").string()}));
  std::ifstream old(dir / "old" / "glimra-007.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "kept");

  // An existing file is never written over, and a picture that cannot be
  // written ends the program, leaving no file behind.
  std::string error;
  bool exists = false;
  EXPECT_FALSE(WriteScreenPng(display, (dir / "old" / "glimra-007.png").string(), &error, &exists));
  EXPECT_TRUE(exists);
  std::ofstream(dir / "file") << "x";
  // "file" is a regular file, so no directory can be made below it. The open then fails for a
  // reason other than an existing name, which stops the retries and throws before any key is read.
  PngSnapshotKeyboard lost(display, (dir / "file" / "below").string(),
                           std::make_unique<KeyListKeyboard>(std::deque<int>{}));
  EXPECT_THROW(lost.ReadKey(), platform::ProgramExit);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tv::glimra
