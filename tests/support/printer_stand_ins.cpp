/*
 * Plays printers for the code under test over a loopback TCP socket and FIFOs, reading on
 * background threads. The network thread serves one connection at a time: it reads as the plan
 * says, appends the bytes under `mutex_`, then marks the connection ended and wakes
 * WaitForConnections. Given a page counter, the same loop also paces its reading and sends status
 * back to the sender. The FIFO threads wait until the path can be opened, collect what is written
 * and set `ended_` at the end of the data. Destructors set `stop_`, which the loops look at
 * between short waits, and then join.
 */
#include "tests/support/printer_stand_ins.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace tv::test {
namespace {

// Waits for `fd` to be readable for up to 50 ms; false on a timeout.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  // A hang-up or an error on the descriptor counts as readable too, so that the read that follows
  // meets it.
  return poll(&p, 1, 50) > 0;
}

}  // namespace

NetworkPrinter::NetworkPrinter(std::vector<ConnectionPlan> plan, bool accept, bool small_window,
                               PjlPrinting pjl)
    : plan_(std::move(plan)), pjl_(std::move(pjl)) {
  // Serve picks plan min(index, size - 1), which needs at least one entry; the default one reads
  // to the end.
  if (plan_.empty()) plan_.push_back({});
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (small_window) {
    // Small segments too: with loopback's 64 KB ones a window this small
    // would stall.
    const int window = 8192;
    const int segment = 1024;
    // Set before listen: accepted sockets inherit both values, and the window is negotiated during
    // the handshake.
    setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    setsockopt(listener_, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(listener_, accept ? 4 : 0);
  socklen_t len = sizeof addr;
  // The address was bound with port 0, so the kernel chose a free port; this reads back which.
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  if (accept) thread_ = std::thread([this] { Serve(); });
}

NetworkPrinter::~NetworkPrinter() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  // Closed after the join, since Serve polls the listener until it sees `stop_`.
  close(listener_);
}

std::string NetworkPrinter::Name() const { return "socket://127.0.0.1:" + std::to_string(port_); }

std::string NetworkPrinter::SchedulerUri() const { return Name() + "/?snmp=false"; }

std::vector<std::string> NetworkPrinter::Received() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> received;
  for (const Connection& c : connections_) received.push_back(c.bytes);
  return received;
}

std::vector<NetworkPrinter::Connection> NetworkPrinter::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

bool NetworkPrinter::WaitForConnections(size_t count, double seconds) const {
  std::unique_lock lock(mutex_);
  // Counts connections that have ended, not those merely accepted. The condition is tested before
  // the first wait, so an end that came earlier is not missed.
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
    return std::count_if(connections_.begin(), connections_.end(),
                         [](const Connection& c) { return c.ended; }) >= static_cast<long>(count);
  });
}

size_t NetworkPrinter::TotalReceived() const {
  size_t total = 0;
  // Received() takes `mutex_` itself; holding it here as well would deadlock.
  for (const std::string& r : Received()) total += r.size();
  return total;
}

// Sends at most one report per call, so Serve has to call it repeatedly. With a page time of 40
// ms, three pages that arrive together are reported by three calls at least 40 ms apart.
void NetworkPrinter::PrintDue(int conn, size_t index) {
  std::string report;
  {
    std::lock_guard lock(mutex_);
    Connection& c = connections_[index];
    static constexpr char kEnter[] = "@PJL ENTER LANGUAGE=PCL\r\n";
    const size_t start = c.bytes.find(kEnter);
    if (start == std::string::npos || c.job_end_reported) return;
    // sizeof counts the terminating null, hence the minus one: `from` is the first byte after the
    // ENTER line.
    const size_t from = start + sizeof kEnter - 1;
    const size_t exit = c.bytes.find("\x1b%-12345X", from);
    // Cut out afresh on each call, up to the exit sequence or, until that has come, to the end of
    // what was received.
    c.pcl = c.bytes.substr(from, exit == std::string::npos ? std::string::npos : exit - from);
    const size_t pages = pjl_.pages_in(c.pcl);
    const auto now = std::chrono::steady_clock::now();
    if (c.pages_printed < pages) {
      if (now < next_print_) return;
      ++c.pages_printed;
      next_print_ = now + pjl_.page_time;
      report = "@PJL USTATUS PAGE\r\n" + std::to_string(c.pages_printed) + "\r\n\f";
    } else if (exit != std::string::npos && c.bytes.find("@PJL EOJ", exit) != std::string::npos &&
               pjl_.reports_job_end) {
      c.job_end_reported = true;
      report = "@PJL USTATUS JOB\r\nEND\r\nNAME=\"tolvane\"\r\nPAGES=" +
               std::to_string(c.pages_printed) + "\r\n\f";
    } else {
      // Nothing to print: the next page takes its time from when it comes.
      next_print_ = now + pjl_.page_time;
    }
  }
  // Sent after the lock is released. MSG_NOSIGNAL keeps a sender that has gone from ending the
  // test with SIGPIPE, and MSG_DONTWAIT keeps one that does not read from blocking this thread;
  // the page counts as printed either way.
  if (!report.empty()) send(conn, report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void NetworkPrinter::Serve() {
  std::vector<int> stalled;  // connections kept open, unread
  while (!stop_) {
    if (!Readable(listener_)) continue;
    const int conn = accept(listener_, nullptr, nullptr);
    if (conn < 0) continue;
    size_t index;
    {
      std::lock_guard lock(mutex_);
      index = connections_.size();
      connections_.emplace_back();
    }
    const ConnectionPlan plan = plan_[std::min(index, plan_.size() - 1)];
    // With `bytes` 0 the reading loop does not run at all, and the plan's ending follows at once.
    const size_t limit = plan.kind == ConnectionPlan::kReadAll ? SIZE_MAX : plan.bytes;
    size_t got = 0;
    bool ended = false;
    char buf[16384];
    const bool pjl = static_cast<bool>(pjl_.pages_in);
    const auto started = std::chrono::steady_clock::now();
    next_print_ = started;
    while (!stop_ && got < limit) {
      if (pjl) PrintDue(conn, index);
      if (hold_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      size_t room = std::min(sizeof buf, limit - got);
      if (pjl) {
        // A printer's pace.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The allowance grows from the moment of accepting: at 20000 bytes a second, 100 ms allow
        // 2000 bytes, and with 1500 already read the room is 500.
        const size_t allowed = static_cast<size_t>(seconds * double(pjl_.bytes_per_second));
        room = std::min(room, allowed > got ? allowed - got : 0);
        if (room == 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
        pollfd p{conn, POLLIN, 0};
        // Waits 5 ms rather than Readable's 50, so that PrintDue is called often enough for short
        // page times.
        if (poll(&p, 1, 5) <= 0) continue;
      } else if (!Readable(conn)) {
        continue;
      }
      const ssize_t n = read(conn, buf, room);
      // An orderly close (0) and an error such as a reset (-1) both count as the sender's end.
      if (n <= 0) {
        ended = true;
        break;
      }
      got += static_cast<size_t>(n);
      std::lock_guard lock(mutex_);
      connections_[index].bytes.append(buf, static_cast<size_t>(n));
    }
    if (pjl && ended) {
      // The sender closed its side: the rest prints, and the job's end is
      // reported (to a sender that may have stopped reading).
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      // A job without EOJ is done when its pages are printed; one with EOJ goes on until its end
      // is reported, unless this printer reports none. The time limit ends the wait when that
      // report never falls due.
      for (;;) {
        PrintDue(conn, index);
        {
          std::lock_guard lock(mutex_);
          const Connection& c = connections_[index];
          const bool eoj = c.bytes.find("@PJL EOJ") != std::string::npos;
          if (c.job_end_reported ||
              (c.pages_printed >= pjl_.pages_in(c.pcl) && (!eoj || !pjl_.reports_job_end))) {
            break;
          }
        }
        if (stop_ || std::chrono::steady_clock::now() > give_up) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    if (plan.kind == ConnectionPlan::kDropAfter && !ended) {
      // A connection that breaks: what the kernel acknowledged is the
      // printer's, the rest meets the reset. Reading nothing more keeps the
      // window shut, so what was acknowledged is exactly what waits in the
      // queue: taken without reading it.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      int offset = 0;
      // With an offset set, each peek starts where the last one ended. Without it every recv would
      // return the same first bytes and the loop would not finish.
      setsockopt(conn, SOL_SOCKET, SO_PEEK_OFF, &offset, sizeof offset);
      ssize_t n;
      while ((n = recv(conn, buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT)) > 0) {
        std::lock_guard lock(mutex_);
        connections_[index].bytes.append(buf, static_cast<size_t>(n));
      }
    }
    {
      std::lock_guard lock(mutex_);
      connections_[index].finished = ended;
      // A connection cut short by `stop_` under kReadAll, or left open by kStopReading, is neither
      // finished nor dropped.
      connections_[index].dropped = !ended && (plan.kind == ConnectionPlan::kDropAfter ||
                                               plan.kind == ConnectionPlan::kCloseUnread);
      connections_[index].ended = true;
    }
    changed_.notify_all();
    if (plan.kind == ConnectionPlan::kStopReading && !ended) {
      // Held open until the thread ends: closing it would tell the sender that the printer had
      // gone, instead of leaving it blocked.
      stalled.push_back(conn);
      continue;
    }
    if (plan.kind == ConnectionPlan::kDropAfter) {
      // Lingering for zero seconds makes close send a reset in place of an orderly end.
      linger reset{1, 0};
      setsockopt(conn, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    close(conn);
  }
  for (int conn : stalled) close(conn);
}

namespace {

// The reading end of the FIFO at `path`, opened once the FIFO is there,
// or -1 when `stop` came first. Its pipe is small, so that a reader that
// stops soon stops the writer.
int OpenFifoReader(const std::string& path, const std::atomic<bool>& stop) {
  int fd = -1;
  while (!stop && fd < 0) {
    // O_NONBLOCK lets open return before there is a writer; a blocking open would wait without
    // looking at `stop`. Later reads do not block either: they give 0 without a writer and -1 on
    // an empty pipe.
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd >= 0) fcntl(fd, F_SETPIPE_SZ, 4096);
  return fd;
}

}  // namespace

StallingFifo::StallingFifo(std::string path, size_t bytes) : path_(std::move(path)), bytes_(bytes) {
  mkfifo(path_.c_str(), 0600);
  thread_ = std::thread([this] {
    const int fd = OpenFifoReader(path_, stop_);
    if (fd < 0) return;
    char buf[16384];
    size_t got = 0;
    // Read returns 0 both before the first writer and after the last one, and this flag tells them
    // apart. It takes a byte to set it, so a writer that opens and closes without writing is not
    // taken for the end.
    bool writer_seen = false;
    while (!stop_) {
      if (got >= bytes_ && !resume_) {
        // The descriptor stays open meanwhile, so the writer blocks on a full pipe instead of
        // getting SIGPIPE.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      if (!Readable(fd)) continue;
      // `resume_` never goes back to false, so if it is false here, `got` is below `bytes_` and
      // the subtraction cannot wrap.
      const size_t room = resume_ ? sizeof buf : std::min(sizeof buf, bytes_ - got);
      const ssize_t n = read(fd, buf, room);
      if (n > 0) {
        writer_seen = true;
        got += static_cast<size_t>(n);
        std::lock_guard lock(mutex_);
        received_.append(buf, static_cast<size_t>(n));
      } else if (n == 0 && writer_seen) {
        ended_ = true;  // the writer closed
        break;
      } else if (n == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    close(fd);
  });
}

StallingFifo::~StallingFifo() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

bool StallingFifo::WaitForEnd(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // `ended_` is set after the last bytes were appended, so Received() is complete once this
  // returns true.
  while (!ended_) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string StallingFifo::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

SlowFifo::SlowFifo(std::string path, size_t chunk, std::chrono::milliseconds every)
    : path_(std::move(path)) {
  mkfifo(path_.c_str(), 0600);
  thread_ = std::thread([this, chunk, every] {
    const int fd = OpenFifoReader(path_, stop_);
    if (fd < 0) return;
    std::string buf(chunk, '\0');
    bool writer_seen = false;
    while (!stop_) {
      // Sleeps before every read, whether or not data waits, so at most `chunk` bytes go per
      // interval. A read that finds the pipe empty just leads to the next interval.
      std::this_thread::sleep_for(every);
      const ssize_t n = read(fd, buf.data(), chunk);
      if (n > 0) {
        writer_seen = true;
        std::lock_guard lock(mutex_);
        received_.append(buf.data(), static_cast<size_t>(n));
      } else if (n == 0 && writer_seen) {
        ended_ = true;  // the writer closed
        break;
      }
    }
    close(fd);
  });
}

SlowFifo::~SlowFifo() {
  // The thread looks at `stop_` between intervals, so the join can take as long as one `every`.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::string SlowFifo::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool SlowFifo::WaitForEnd(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ended_) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace tv::test
