#include "tolvane/driver/font_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/test_files.h"

namespace tv::tolvane {
namespace {

namespace fs = std::filesystem;

// The current directory, the program's and two installed font
// directories, each holding the font file or not.
class FontSearchTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"here", "bin", "share/a", "share/b"})
      fs::create_directories(root_.File(d));
    previous_ = fs::current_path();
    fs::current_path(root_.File("here"));
  }
  void TearDown() override { fs::current_path(previous_); }

  std::string Find(const std::string& name) {
    return FontFileToOpen(name, root_.File("bin/tolvane"),
                          {root_.File("share/a"), root_.File("share/b")});
  }

  tv::test::ScratchDir root_{"tv_font_search"};
  fs::path previous_;
};

TEST_F(FontSearchTest, HereThenBesideTheProgramThenInstalled) {
  const struct {
    std::vector<std::string> holders;  // the directories that hold CCLIB.24
    std::string found;                 // "" : the name as written
  } cases[] = {
      {{"here", "bin", "share/a"}, "CCLIB.24"},
      {{"bin", "share/a", "share/b"}, "bin/CCLIB.24"},
      {{"share/b"}, "share/b/CCLIB.24"},
      {{"share/a", "share/b"}, "share/a/CCLIB.24"},
      {{}, "CCLIB.24"},
  };
  for (const auto& c : cases) {
    for (const char* d : {"here", "bin", "share/a", "share/b"})
      fs::remove(root_.File(d) + "/CCLIB.24");
    for (const std::string& d : c.holders) root_.Write(d + "/CCLIB.24", "font");
    const std::string expected = c.found == "CCLIB.24" ? "CCLIB.24" : root_.File(c.found);
    EXPECT_EQ(Find("CCLIB.24"), expected) << testing::PrintToString(c.holders);
  }
}

TEST_F(FontSearchTest, NameIsMatchedWithoutCaseAndAbsolutePathsStay) {
  root_.Write("share/b/CCLIBU.24", "font");
  // The name as written, in the directory it was found in; opening it
  // matches the case as every name is matched.
  EXPECT_EQ(Find("cclibu.24"), root_.File("share/b/cclibu.24"));
  EXPECT_EQ(Find("/nonexistent/CCLIBU.24"), "/nonexistent/CCLIBU.24");
}

TEST(InstalledFontDirectoriesTest, BesideTheProgramFirst) {
  const std::vector<std::string> dirs = InstalledFontDirectories("/stage/opt/x/bin/tolvane");
  ASSERT_FALSE(dirs.empty());
  EXPECT_EQ(dirs.front(), "/stage/opt/x/share/tolvane");
}

}  // namespace
}  // namespace tv::tolvane
