/*
 * Runs FdPortOpener against real files in a scratch directory, new for each test, and against
 * device nodes under /dev.
 */
#include "tarnis/printer_port.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gtest/gtest.h"

namespace tarnis {
namespace {

namespace fs = std::filesystem;

class FdPortOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char name[] = "/tmp/tarnis_port_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take the bytes as they are, white space included.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
  FdPortOpener opener_;
};

TEST_F(FdPortOpenerTest, ExistingFileKeepsItsContents) {
  const fs::path notes = dir_ / "notes.txt";
  std::ofstream(notes, std::ios::binary) << "keep me\n";
  std::unique_ptr<PrinterPort> port = opener_.Open(notes.string());
  ASSERT_NE(port, nullptr);
  EXPECT_FALSE(port->IsDevice());
  port.reset();
  EXPECT_EQ(Contents(notes), "keep me\n");
}

// The trailing dot must stay part of the name on disk.
TEST_F(FdPortOpenerTest, NewFileIsCreatedAsNamed) {
  const fs::path out = dir_ / "OUT.";
  std::unique_ptr<PrinterPort> port = opener_.Open(out.string());
  ASSERT_NE(port, nullptr);
  EXPECT_FALSE(port->IsDevice());
  EXPECT_TRUE(fs::is_regular_file(out));
  EXPECT_EQ(fs::file_size(out), 0u);
}

// The file on disk is "Out." and the name asked for is "OUT."; without the lookup that ignores
// case, O_CREAT would make a second file. The last check needs a file system that tells case
// apart.
TEST_F(FdPortOpenerTest, ExistingFileFoundIgnoringCase) {
  const fs::path file = dir_ / "Out.";
  std::ofstream(file, std::ios::binary) << "x";
  std::unique_ptr<PrinterPort> port = opener_.Open((dir_ / "OUT.").string());
  ASSERT_NE(port, nullptr);
  EXPECT_FALSE(fs::exists(dir_ / "OUT.")) << "no second file";
}

TEST_F(FdPortOpenerTest, DosNamesOpenTheirDevices) {
  for (const char* name : {"NUL", "nul", "NUL:"}) {
    std::unique_ptr<PrinterPort> port = opener_.Open(name);
    ASSERT_NE(port, nullptr) << name;
    EXPECT_TRUE(port->IsDevice());
    port->SetRawMode();
    // 0x1A is the DOS end-of-file mark; here it has to pass as ordinary data.
    EXPECT_TRUE(port->Write(std::string(1000, '\x1a')));
  }
}

// LPT3 stands for /dev/lp2, as the device numbers start at 0. The test means something only where
// that node is absent.
TEST_F(FdPortOpenerTest, MissingPrinterDeviceIsNotCreated) {
  if (fs::exists("/dev/lp2")) GTEST_SKIP() << "/dev/lp2 exists here";
  EXPECT_EQ(opener_.Open("LPT3"), nullptr);
  EXPECT_FALSE(fs::exists("/dev/lp2"));
}

TEST_F(FdPortOpenerTest, DeviceThatRefusesBytesFailsTheWrite) {
  // /dev/full is a character device on which every write fails.
  std::unique_ptr<PrinterPort> port = opener_.Open("/dev/full");
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(port->IsDevice());
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x
  // escape.
  EXPECT_FALSE(
      port->Write("\x1b"
                  "E"));
}

TEST_F(FdPortOpenerTest, FileThatCannotBeOpened) {
  EXPECT_EQ(opener_.Open(""), nullptr);
  EXPECT_EQ(opener_.Open(dir_.string()), nullptr);  // a directory
  // O_CREAT makes only the last part of a path, so a missing parent directory still fails the
  // open.
  EXPECT_EQ(opener_.Open((dir_ / "no" / "such").string()), nullptr);
}

}  // namespace
}  // namespace tarnis
