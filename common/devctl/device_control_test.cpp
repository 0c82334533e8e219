#include "common/devctl/device_control.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "common/pcl/pcl_formats.h"
#include "gtest/gtest.h"
#include "tests/support/test_files.h"

namespace tv::devctl {
namespace {

TEST(DevicePathForTest, MapsDosNamesAndPassesOthers) {
  struct Case {
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"LPT1", "/dev/lp0"},
      {"lpt2:", "/dev/lp1"},
      {"Lpt3", "/dev/lp2"},
      {"PRN", "/dev/lp0"},
      {"prn:", "/dev/lp0"},
      {"COM1", "/dev/ttyS0"},
      {"com2:", "/dev/ttyS1"},
      {"NUL", "/dev/null"},
      {"nul:", "/dev/null"},
      {"COM3", "COM3"},
      {"LPT4", "LPT4"},
      {"LPT", "LPT"},
      {"OUT.PRN", "OUT.PRN"},
      {"LPT1::", "LPT1::"},
      {"NULL", "NULL"},
      {"/dev/usb/lp0", "/dev/usb/lp0"},
      {"", ""},
      {":", ":"},
      {"out.", "out."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DevicePathFor(c.name), c.path) << "name \"" << c.name << "\"";
  }
}

class TempFile {
 public:
  TempFile() : path_(dir_.File("out")) {
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd_ < 0) std::abort();
  }
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }
  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  int fd_ = -1;
  tv::test::ScratchDir dir_{"devctl_test"};
  std::string path_;
};

TEST(DeviceInfoTest, DiskFileIsNoDeviceAndIsLeftAlone) {
  TempFile file;
  ASSERT_GE(file.fd(), 0);
  EXPECT_EQ(GetDeviceInfo(file.fd()), 0);
  EXPECT_FALSE(IsDevice(file.fd()));
  const std::string bytes = "\x1b*c1D\n\r\x1a\xff";
  ASSERT_EQ(write(file.fd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  SetRawMode(file.fd());
  EXPECT_EQ(GetDeviceInfo(file.fd()), 0);
  EXPECT_EQ(file.Contents(), bytes);
}

TEST(DeviceInfoTest, KindsOfHandles) {
  const int null_fd = open("/dev/null", O_WRONLY);
  ASSERT_GE(null_fd, 0);
  // A device that is not a terminal line has no cooked mode: raw at once.
  EXPECT_EQ(GetDeviceInfo(null_fd), kIsDeviceBit | kRawModeBit);
  SetRawMode(null_fd);
  EXPECT_EQ(GetDeviceInfo(null_fd), kIsDeviceBit | kRawModeBit);
  close(null_fd);

  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  EXPECT_TRUE(IsDevice(sockets[0]));
  close(sockets[0]);
  close(sockets[1]);

  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  EXPECT_FALSE(IsDevice(pipe_fds[1]));
  close(pipe_fds[0]);
  close(pipe_fds[1]);

  // A handle that is not open: the failure is not reported, no device.
  EXPECT_FALSE(IsDevice(-1));
  SetRawMode(-1);
}

// A pseudo-terminal stands for a serial printer line: what the program
// writes to the slave side arrives at the master side.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    const char* name = ptsname(master_);
    ASSERT_NE(name, nullptr);
    slave_ = open(name, O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
  }
  void TearDown() override {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  // Writes `bytes` on the line and returns what reached the other end.
  std::string PassThrough(const std::string& bytes, size_t expect_at_least) {
    EXPECT_EQ(write(slave_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::string got;
    while (got.size() < expect_at_least) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      char buf[512];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }

  int master_ = -1;
  int slave_ = -1;
};

TEST_F(PtyTest, RawModeLetsEveryBytePass) {
  ASSERT_TRUE(IsDevice(slave_));
  EXPECT_EQ(GetDeviceInfo(slave_) & kRawModeBit, 0) << "a new terminal line starts cooked";
  // Cooked, the line turns LF into CR LF.
  EXPECT_EQ(PassThrough("\n", 2), "\r\n");

  SetRawMode(slave_);
  EXPECT_EQ(GetDeviceInfo(slave_), kIsDeviceBit | kRawModeBit);

  std::string bytes = "\x1b)s26W";
  for (uint8_t b : pcl::kSoftFontHeader) bytes.push_back(static_cast<char>(b));
  bytes += std::string("\x0a\x0d\x1a\x0a\x0a\x0d\x1a\x11\x13\x03\x00\xff", 12);
  EXPECT_EQ(PassThrough(bytes, bytes.size()), bytes);

  // Already raw: the same word again, and still unchanged bytes.
  SetRawMode(slave_);
  EXPECT_EQ(GetDeviceInfo(slave_), kIsDeviceBit | kRawModeBit);
  EXPECT_EQ(PassThrough("\n\r\x1a", 3), "\n\r\x1a");
}

// Raw mode passes every byte but keeps the line's handshake: a serial
// printer configured with XON/XOFF or RTS/CTS (by stty) still holds the data
// back; a line without it is not given one.
TEST_F(PtyTest, RawModeKeepsTheFlowControl) {
  const tcflag_t flow_in = IXON | IXOFF;
  for (const bool on : {true, false}) {
    termios t{};
    ASSERT_EQ(tcgetattr(slave_, &t), 0);
    t.c_iflag = on ? (t.c_iflag | flow_in) : (t.c_iflag & ~flow_in);
    t.c_cflag = on ? (t.c_cflag | CRTSCTS) : (t.c_cflag & ~CRTSCTS);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
    SetRawMode(slave_);
    ASSERT_EQ(tcgetattr(slave_, &t), 0);
    EXPECT_EQ(t.c_iflag & flow_in, on ? flow_in : 0) << on;
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, on) << on;
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(GetDeviceInfo(slave_), kIsDeviceBit | kRawModeBit);
  }
}

}  // namespace
}  // namespace tv::devctl
