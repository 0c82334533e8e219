#include "common/platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/test_files.h"

namespace tv::platform {
namespace {

TEST(DosWildcardTest, MatchesAsDosDoes) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.GB", "MEMO.GB", true},
      {"*.GB", "memo.gb", true},  // case is ignored
      {"*.gb", "MEMO.Gb", true},
      {"*.GB", "MEMO.HZ", false},
      {"*.GB", "MEMO.GBX", false},
      {"*.GB", "MEMO", false},
      {"MEMO.?Z", "MEMO.HZ", true},
      {"MEMO.?Z", "memo.hz", true},
      {"MEMO.?Z", "MEMO.Z", false},
      {"MEMO.?Z", "MEMO.HHZ", false},
      {"MEMO?.GB", "MEMO.GB", true},  // "?" may match nothing at the end
      {"MEMO?.GB", "MEMO1.GB", true},
      {"MEMO?.GB", "MEMO12.GB", false},
      {"*", "README", true},  // no extension in the pattern: none in the name
      {"*", "MEMO.GB", false},
      {"*.*", "MEMO.GB", true},
      {"*.*", "README", true},
      {"A*B.GB", "AXYZ.GB", true},  // what follows "*" in a part is ignored
      {"A*B.GB", "A.GB", true},
      {"A*B.GB", "B.GB", false},
      {"MEMO.GB", "MEMO.GB", true},
      {"MEMO.GB", "MEMOS.GB", false},
      {"A.TAR.GZ", "a.tar.gz", true},  // split at the last full stop
      {"*.GZ", "a.tar.gz", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

class FilesTest : public testing::Test {
 protected:
  void Touch(const std::string& name) { std::ofstream(dir_ + "/" + name) << "x"; }

  tv::test::ScratchDir scratch_{"tv_files"};
  std::string dir_ = scratch_.path();
};

TEST_F(FilesTest, FindFilesListsMatchingRegularVisibleFilesSorted) {
  Touch("b.gb");
  Touch("C.GB");
  Touch("a.Gb");
  Touch(".hidden.gb");
  Touch("notes.hz");
  mkdir((dir_ + "/dir.gb").c_str(), 0700);
  symlink((dir_ + "/C.GB").c_str(), (dir_ + "/link.gb").c_str());
  const std::vector<std::string> expected = {"a.Gb", "b.gb", "C.GB", "link.gb"};
  EXPECT_EQ(FindFiles(dir_ + "/", "*.GB"), expected);
  EXPECT_EQ(FindFiles(dir_, "NOTES.?Z"), std::vector<std::string>{"notes.hz"});
  EXPECT_TRUE(FindFiles(dir_, "*.TXT").empty());
  EXPECT_TRUE(FindFiles(dir_ + "/missing", "*.GB").empty());
}

TEST_F(FilesTest, ResolvesExistingPathsIgnoringCase) {
  mkdir((dir_ + "/Docs").c_str(), 0700);
  std::ofstream(dir_ + "/Docs/Memo.gb") << "x";
  EXPECT_EQ(ResolveExistingPath(dir_ + "/Docs/Memo.gb"), dir_ + "/Docs/Memo.gb");
  EXPECT_EQ(ResolveExistingPath(dir_ + "/DOCS/MEMO.GB"), dir_ + "/Docs/Memo.gb");
  EXPECT_EQ(ResolveExistingPath(dir_ + "\\docs\\memo.GB"), dir_ + "/Docs/Memo.gb");
  EXPECT_EQ(ResolveExistingPath(dir_ + "/DOCS"), dir_ + "/Docs");
  // What exists is found ignoring case; from the first part that does not,
  // the rest is kept as written (a new file gets the name as written).
  EXPECT_EQ(ResolveExistingPath(dir_ + "\\DOCS\\NEW.GB"), dir_ + "/Docs/NEW.GB");
  EXPECT_EQ(ResolveExistingPath(dir_ + "/docs/out/a.pcl"), dir_ + "/Docs/out/a.pcl");
  EXPECT_EQ(FindFiles(dir_ + "/DOCS/", "*.GB"), std::vector<std::string>{"Memo.gb"});
  // An exact name wins over others that differ only in case.
  std::ofstream(dir_ + "/Docs/MEMO.GB") << "y";
  EXPECT_EQ(ResolveExistingPath(dir_ + "/docs/MEMO.GB"), dir_ + "/Docs/MEMO.GB");
  EXPECT_EQ(ResolveExistingPath(dir_ + "/docs/Memo.gb"), dir_ + "/Docs/Memo.gb");
  EXPECT_EQ(ResolveExistingPath("/DEV/NULL"), "/dev/null");
}

TEST(OwnProgramPathTest, NamesThisTest) {
  const std::string path = OwnProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(access(path.c_str(), X_OK), 0);
}

}  // namespace
}  // namespace tv::platform
