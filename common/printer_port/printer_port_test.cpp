#include "common/printer_port/printer_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "common/platform/ctrl_break.h"
#include "common/printer_port/fd_writer.h"
#include "tests/support/test_files.h"

namespace tv::printer_port {
namespace {

namespace fs = std::filesystem;
using tv::test::ReadFile;
using tv::test::ScratchDir;
using Clock = std::chrono::steady_clock;

std::unique_ptr<PrinterPort> Open(std::string_view name, const PortOptions& options = {}) {
  Expected<std::unique_ptr<PrinterPort>> port = OpenPrinterPort(name, options);
  return port ? std::move(*port) : nullptr;
}

bool Send(PrinterPort& port, std::string_view bytes) { return port.WriteAll(bytes); }

// A TCP listener on 127.0.0.1 with a free port.
struct Listener {
  explicit Listener(int backlog = 4) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd, backlog);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  ~Listener() { close(fd); }
  std::string Name() const { return "socket://127.0.0.1:" + std::to_string(port); }
  int fd;
  int port;
};

TEST(SocketName, Forms) {
  struct Case {
    const char* name;
    bool ok;
    const char* host;
    const char* port;
  };
  const Case cases[] = {
      {"socket://printer", true, "printer", "9100"},
      {"SOCKET://10.0.0.7:9101", true, "10.0.0.7", "9101"},
      {"socket://host:9100/", true, "host", "9100"},
      {"socket://[::1]:631", true, "::1", "631"},
      {"socket://[::1]", true, "::1", "9100"},
      {"socket://", false, "", ""},
      {"socket://host:0", false, "", ""},
      {"socket://host:70000", false, "", ""},
      {"socket://host:12ab", false, "", ""},
      {"LPT1", false, "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<SocketAddress> address = ParseSocketName(c.name);
    EXPECT_EQ(address.has_value(), c.ok) << c.name;
    if (address && c.ok) {
      EXPECT_EQ(address->host, c.host) << c.name;
      EXPECT_EQ(address->port, c.port) << c.name;
    }
  }
}

// A print file is created or emptied; the name in capitals (as the
// configuration file gives it) finds the existing file. The memory test's
// way keeps an existing file's contents.
TEST(PrinterPort, PathsCreatedTruncatedOrKeptAndFoundIgnoringCase) {
  ScratchDir dir;
  const std::string path = dir.path() + "/out.prn";
  const std::string bytes(
      "\x1b"
      "E\x00\x1a\r\n",
      6);
  {
    auto port = Open(path);
    ASSERT_NE(port, nullptr);
    EXPECT_FALSE(port->IsDevice());
    EXPECT_TRUE(Send(*port, bytes));
    EXPECT_TRUE(port->Close());
  }
  EXPECT_EQ(ReadFile(path), bytes);
  const std::string upper = dir.path() + "/OUT.PRN";
  {
    PortOptions keep;
    keep.paths = PathOutput::kCreateKeepContents;
    auto kept = Open(upper, keep);
    ASSERT_NE(kept, nullptr);
  }
  EXPECT_EQ(ReadFile(path), bytes);
  {
    auto port = Open(upper);
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(Send(*port, "x"));
  }
  EXPECT_EQ(ReadFile(path), "x");
  EXPECT_FALSE(fs::exists(upper) && !fs::equivalent(upper, path)) << "no second file";
}

TEST(PrinterPort, DevicesAndFailures) {
  for (const char* name : {"NUL", "nul:"}) {
    auto nul = Open(name);
    ASSERT_NE(nul, nullptr) << name;
    EXPECT_TRUE(nul->IsDevice());
    EXPECT_TRUE(Send(*nul, std::string(1000, '\x1a')));
  }
  if (fs::exists("/dev/full")) {
    // A character device on which every write fails.
    auto full = Open("/dev/full");
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->IsDevice());
    EXPECT_FALSE(Send(*full,
                      "\x1b"
                      "E"));
  }
  ScratchDir dir;
  struct Case {
    std::string name;
    const char* error_part;
  };
  const Case failures[] = {
      {"/nonexistent-dir/x/out.prn", "No such file"},
      {dir.path(), "directory"},
      {"", "No such file"},
      {"socket://bad:port", "not a network printer name"},
  };
  for (const Case& c : failures) {
    Expected<std::unique_ptr<PrinterPort>> port = OpenPrinterPort(c.name);
    ASSERT_FALSE(port) << c.name;
    EXPECT_NE(port.error().find(c.error_part), std::string::npos) << port.error();
  }
  // A DOS printer that is not there is never created.
  if (!fs::exists("/dev/lp2")) {
    EXPECT_EQ(Open("LPT3"), nullptr);
    EXPECT_FALSE(fs::exists("/dev/lp2"));
  }
}

// A network printer that drops the connection: the write fails, and the
// retry connects anew; the bytes go on from the first one not taken.
TEST(PrinterPort, SocketReconnectsForTheRetry) {
  Listener listener;
  std::string second;
  // The first connection is reset only once the port has it open: a reset
  // that came before the connect was seen through is a failed open.
  std::promise<void> opened;
  std::future<void> opened_seen = opened.get_future();
  std::thread server([&] {
    // The first connection is closed unread: the client's writes meet a
    // reset.
    const int first = accept(listener.fd, nullptr, nullptr);
    if (first < 0) return;
    opened_seen.wait();
    linger off{1, 0};
    setsockopt(first, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    close(first);
    const int conn = accept(listener.fd, nullptr, nullptr);
    if (conn < 0) return;
    char buf[4096];
    ssize_t n;
    while ((n = read(conn, buf, sizeof buf)) > 0) second.append(buf, static_cast<size_t>(n));
    close(conn);
  });
  // However the test ends, the server is woken from its accept and joined.
  struct Joiner {
    std::thread& thread;
    int fd;
    std::promise<void>& opened;
    bool told = false;
    void Tell() {
      if (!told) opened.set_value();
      told = true;
    }
    void Join() {
      Tell();
      if (thread.joinable()) thread.join();
    }
    // A test that stopped early: the accept that waits for a connection
    // that never comes is ended.
    ~Joiner() {
      if (thread.joinable()) shutdown(fd, SHUT_RDWR);
      Join();
    }
  } joiner{server, listener.fd, opened};
  auto port = Open(listener.Name());
  joiner.Tell();
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(port->IsDevice());
  const std::string chunk(4096, 'a');
  bool failed = false;
  for (int i = 0; i < 10000 && !failed; ++i) {
    failed = !Send(*port, chunk);
    if (!failed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(failed);
  EXPECT_LT(port->Fd(), 0);
  ASSERT_TRUE(port->PrepareRetry());
  EXPECT_TRUE(Send(*port, "rest of the job"));
  EXPECT_TRUE(port->Close());
  joiner.Join();
  EXPECT_EQ(second, "rest of the job");
}

void NoRestart(int) {}

// A blocking write that a signal cuts short after some bytes went returns
// a short count, not EINTR: the loop must look at Ctrl-Break there too,
// rather than block again. Exactly the bytes the pipe took are counted.
TEST(WriteToFd, SignalAfterPartialWriteStopsAtTheFirstBreak) {
  struct sigaction action {};
  action.sa_handler = NoRestart;  // no SA_RESTART, like the Ctrl-Break handler
  sigaction(SIGUSR1, &action, nullptr);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::atomic<bool> pressed = false;
  std::atomic<bool> done = false;
  const pthread_t writer = pthread_self();
  std::thread helper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pressed = true;
    pthread_kill(writer, SIGUSR1);
    // Should the loop block again, drain the pipe so that the test ends.
    const auto give_up = Clock::now() + std::chrono::seconds(3);
    while (!done && Clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    char buf[65536];
    while (!done && read(fds[0], buf, sizeof buf) > 0) {
    }
  });
  const std::string bytes(1 << 20, 'x');
  PortOptions options;
  options.break_pending = [&] { return pressed.load(); };
  const PortWriteResult r = WriteToFd(fds[1], reinterpret_cast<const uint8_t*>(bytes.data()),
                                      bytes.size(), false, options);
  done = true;
  close(fds[1]);
  helper.join();
  EXPECT_TRUE(r.interrupted);
  EXPECT_TRUE(r.ok);
  EXPECT_GT(r.taken, 0u);
  EXPECT_LT(r.taken, bytes.size());
  size_t in_pipe = 0;
  char buf[65536];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) in_pipe += static_cast<size_t>(n);
  close(fds[0]);
  EXPECT_EQ(in_pipe, r.taken);
}

// A FIFO whose reader takes some bytes and then stops: the write gives up
// as stalled after the stall time, counting exactly what went; a Ctrl-Break
// while it waits ends the wait at once.
TEST(PrinterPort, StalledFifoFailsAfterTheStallTimeOrAtABreak) {
  ScratchDir dir;
  const std::string fifo = dir.path() + "/printer";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string bytes(1 << 20, 'y');
  for (const bool press : {false, true}) {
    std::atomic<bool> pressed = false;
    PortOptions options;
    options.stall_seconds = press ? 0 : 1;
    options.break_pending = [&] { return pressed.load(); };
    int waits = 0;
    options.before_wait = [&] {
      ++waits;
      if (press && waits == 3) pressed = true;
    };
    auto port = Open(fifo, options);
    ASSERT_NE(port, nullptr);
    const auto start = Clock::now();
    const PortWriteResult r =
        port->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const auto waited = Clock::now() - start;
    EXPECT_EQ(r.stalled, !press);
    EXPECT_EQ(r.ok, press);
    EXPECT_EQ(r.interrupted, press);
    if (!press) {
      EXPECT_GE(waited, std::chrono::milliseconds(950));
    }
    EXPECT_LT(waited, std::chrono::seconds(5));
    size_t in_fifo = 0;
    char buf[65536];
    ssize_t n;
    while ((n = read(reader, buf, sizeof buf)) > 0) in_fifo += static_cast<size_t>(n);
    EXPECT_EQ(in_fifo, r.taken);
  }
  close(reader);
}

// An open or connect that does not complete ends after the stall time with
// an error that says why, the console having been shown first.
TEST(PrinterPort, OpenAndConnectThatNeverCompleteTimeOut) {
  ScratchDir dir;
  const std::string fifo = dir.path() + "/noreader";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A listener whose queue is full drops new connection requests: the
  // connect waits like one to a printer that does not answer.
  Listener full(0);
  std::vector<int> queued;
  for (int i = 0; i < 4; ++i) {
    const int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(full.port));
    connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    queued.push_back(c);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (const std::string& name : {fifo, full.Name()}) {
    int shown = 0;
    PortOptions options;
    options.stall_seconds = 1;
    options.before_wait = [&] { ++shown; };
    const auto start = Clock::now();
    Expected<std::unique_ptr<PrinterPort>> port = OpenPrinterPort(name, options);
    const auto waited = Clock::now() - start;
    EXPECT_FALSE(port) << name;
    if (!port) {
      EXPECT_NE(port.error().find(name.substr(name.rfind('/') + 1)), std::string::npos);
    }
    EXPECT_GT(shown, 0) << name;
    EXPECT_GE(waited, std::chrono::milliseconds(950)) << name;
    EXPECT_LT(waited, std::chrono::seconds(5)) << name;
  }
  for (int c : queued) close(c);
}

// Reads from `fd` until `want` bytes came or nothing came for `quiet`.
std::string ReadFor(int fd, size_t want, std::chrono::milliseconds quiet) {
  std::string got;
  char buf[65536];
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// A serial printer on a line with XON/XOFF (a pseudo-terminal stands for
// it): XOFF from the printer stops the flow, XON resumes it, and every byte
// arrives once, in order. The port waits meanwhile rather than failing.
TEST(PrinterPort, SerialLineKeepsXonXoff) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string line = ptsname(master);
  {
    const int configure = open(line.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(configure, &t);
    t.c_iflag |= IXON;  // as "stty ixon" leaves it
    tcsetattr(configure, TCSANOW, &t);
    close(configure);  // the line keeps its settings while the master is open
  }
  PortOptions options;
  options.stall_seconds = 5;
  auto port = Open(line, options);
  ASSERT_NE(port, nullptr);
  termios t{};
  ASSERT_EQ(tcgetattr(port->Fd(), &t), 0);
  EXPECT_NE(t.c_iflag & IXON, 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);

  ASSERT_EQ(write(master, "\x13", 1), 1);  // XOFF
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::string bytes(200000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 251);
  PortWriteResult result;
  std::thread writer(
      [&] { result = port->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); });
  const std::string held = ReadFor(master, bytes.size(), std::chrono::milliseconds(300));
  EXPECT_LT(held.size(), bytes.size()) << "XOFF did not stop the flow";
  ASSERT_EQ(write(master, "\x11", 1), 1);  // XON
  const std::string rest =
      ReadFor(master, bytes.size() - held.size(), std::chrono::milliseconds(2000));
  writer.join();
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.taken, bytes.size());
  EXPECT_TRUE(held + rest == bytes) << held.size() << " + " << rest.size();
  EXPECT_TRUE(port->Drain().ok);
  close(master);
}

// Closing waits for the printer's acknowledgement: a slow reader is waited
// for; a printer that goes away with bytes unread fails the drain. The
// acknowledged count follows what the printer took.
TEST(PrinterPort, SocketDrainWaitsForTheAcknowledgement) {
  const std::string bytes(3 << 20, 'z');
  for (const bool reads_all : {true, false}) {
    Listener listener;
    std::atomic<size_t> received = 0;
    std::thread printer([&] {
      const int conn = accept(listener.fd, nullptr, nullptr);
      if (conn < 0) return;
      char buf[16384];
      ssize_t n;
      while ((n = read(conn, buf, sizeof buf)) > 0) {
        received += static_cast<size_t>(n);
        if (!reads_all && received > 100000) break;  // goes away, the rest unread
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      close(conn);
    });
    PortOptions options;
    options.stall_seconds = 5;
    auto port = Open(listener.Name(), options);
    ASSERT_NE(port, nullptr);
    const PortWriteResult sent =
        port->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const PortWriteResult drained = sent.ok ? port->Drain() : sent;
    const std::optional<uint64_t> acknowledged = port->Acknowledged();
    port->Close();
    printer.join();
    EXPECT_EQ(drained.ok, reads_all) << reads_all;
    if (reads_all) {
      EXPECT_EQ(received.load(), bytes.size());
      EXPECT_EQ(acknowledged.value_or(0), bytes.size());
    } else {
      EXPECT_LT(acknowledged.value_or(0), bytes.size());
    }
  }
}

// The end of a job on a network printer: the sending side is closed and
// the printer's own close awaited. A printer that read everything and
// closed ends the job; one that closes with bytes unread (though its
// kernel acknowledged all of them, so the drain saw an empty queue) resets
// the connection: lost, not done; one that never closes stalls.
TEST(PrinterPort, SocketFinishWaitsForThePrinterToEndTheJob) {
  const std::string bytes(64 << 10, 'z');
  enum Printer { kReadsAllAndCloses, kClosesWithBytesUnread, kNeverCloses };
  const struct {
    Printer printer;
    bool ok, lost, stalled;
  } cases[] = {
      {kReadsAllAndCloses, true, false, false},
      {kClosesWithBytesUnread, false, true, false},
      {kNeverCloses, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printer);
    Listener listener;
    std::atomic<bool> done = false;
    std::thread printer([&] {
      const int conn = accept(listener.fd, nullptr, nullptr);
      if (conn < 0) return;
      char buf[16384];
      size_t got = 0;
      ssize_t n;
      // Held a moment, so that everything waits acknowledged in its queue.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      while ((n = read(conn, buf, c.printer == kClosesWithBytesUnread ? 1500 : sizeof buf)) > 0) {
        got += static_cast<size_t>(n);
        if (c.printer == kClosesWithBytesUnread) break;
      }
      while (c.printer == kNeverCloses && !done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      close(conn);
    });
    PortOptions options;
    options.stall_seconds = 1;
    auto port = Open(listener.Name(), options);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).ok);
    ASSERT_TRUE(port->Drain().ok);
    const PortWriteResult finished = port->Finish();
    done = true;
    port->Close();
    printer.join();
    EXPECT_EQ(finished.ok, c.ok);
    EXPECT_EQ(finished.lost, c.lost);
    EXPECT_EQ(finished.stalled, c.stalled);
  }
}

}  // namespace
}  // namespace tv::printer_port
