/*
 * Checks the list of places with a table of plain paths, which need not exist, and the choice
 * among them with a scratch directory whose contents change between the calls.
 */
#include "common/platform/installed_data.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_files.h"

namespace tv::platform {
namespace {

TEST(InstalledDataTest, FromTheProgramsDirectoryThenCompiledIn) {
  const struct {
    const char* program;
    const char* from_program;
    std::vector<std::string> places;
  } cases[] = {
      {"/opt/t/bin/tolvane", "../share/tolvane", {"/opt/t/share/tolvane", "/usr/share/tolvane"}},
      {"/stage/usr/lib/cups/filter/tolvane-filter",
       "../../../share/tolvane",
       {"/stage/usr/share/tolvane", "/usr/share/tolvane"}},
      // Installed where it was configured for: one place.
      {"/usr/bin/tolvane", "../share/tolvane", {"/usr/share/tolvane"}},
      // No program path (/proc not mounted) or no relative path.
      {"", "../share/tolvane", {"/usr/share/tolvane"}},
      {"/opt/t/bin/tolvane", "", {"/usr/share/tolvane"}},
  };
  for (const auto& c : cases) {
    // The compiled-in place is the same for every row, so only the program's path and the relative
    // path decide whether one or two places result.
    EXPECT_EQ(InstalledDataCandidates(c.program, c.from_program, "/usr/share/tolvane"), c.places)
        << c.program;
  }
}

TEST(InstalledDataTest, FirstExistingDirectoryElseCompiledIn) {
  tv::test::ScratchDir root{"tv_installed"};
  const std::string program = root.path() + "/bin/prog";
  // Nothing has been created under the root yet, so the fallback is returned although it does not
  // exist either.
  EXPECT_EQ(InstalledDataDirectory(program, "../share/x", "/nonexistent/x"), "/nonexistent/x");
  // A file of that name is not a directory.
  std::filesystem::create_directories(root.File("share"));
  root.Write("share/x", "");
  EXPECT_EQ(InstalledDataDirectory(program, "../share/x", "/nonexistent/x"), "/nonexistent/x");
  // The file has to go first, as a directory cannot be created under a name in use.
  std::filesystem::remove(root.File("share/x"));
  std::filesystem::create_directory(root.File("share/x"));
  // "bin" is never created, so this passes only because "bin/.." is removed before stat sees the
  // path.
  EXPECT_EQ(InstalledDataDirectory(program, "../share/x", "/nonexistent/x"),
            root.path() + "/share/x");
}

}  // namespace
}  // namespace tv::platform
