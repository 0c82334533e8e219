// Printer stand-ins for the tests of the printer link, each running in a
// thread of the test: a network printer on 127.0.0.1 that reads, drops the
// connection at a chosen byte, stops reading, or never accepts; a FIFO
// whose reader stops.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tv::test {

// What a network printer does with one connection.
struct ConnectionPlan {
  enum Kind {
    kReadAll,      // reads until the other side closes
    kDropAfter,    // reads `bytes`, then drops the connection (a reset); what
                   // the kernel acknowledged meanwhile counts as received
    kStopReading,  // reads `bytes`, then reads nothing more (stays open)
    kCloseUnread,  // reads `bytes`, then closes with the rest unread: a
                   // printer that prints what it read and discards what it
                   // held (its kernel resets the connection)
  };
  Kind kind = kReadAll;
  size_t bytes = 0;
};

// A printer that speaks PJL: it reads at a printer's pace, prints the
// pages of the PCL job in its PJL job one after another, each some time
// after it came whole, and reports each page and, after the last one of a
// job it saw end (EOJ), the job's end, as unsolicited status on the
// connection. A page it was sent and had not printed when the connection
// dropped is lost with it.
struct PjlPrinting {
  // The whole pages in the PCL received so far (the test's decoder).
  std::function<size_t(const std::string& pcl)> pages_in;
  size_t bytes_per_second = 20000;
  std::chrono::milliseconds page_time{40};
  bool reports_job_end = true;  // false: a printer that never says so
};

class NetworkPrinter {
 public:
  // Accepts one connection after another; connection i follows plan[i]
  // (the last plan for every later one). With `accept` false it listens
  // but never accepts: the kernel's queue takes a connection or two, and
  // nothing is read. With `small_window` it receives like a printer on a
  // real network (a window of a few KB, small segments): the sender soon
  // waits on what the printer reads, and little is acknowledged ahead.
  explicit NetworkPrinter(std::vector<ConnectionPlan> plan, bool accept = true,
                          bool small_window = false, PjlPrinting pjl = {});
  ~NetworkPrinter();
  NetworkPrinter(const NetworkPrinter&) = delete;
  NetworkPrinter& operator=(const NetworkPrinter&) = delete;

  std::string Name() const;  // "socket://127.0.0.1:PORT"
  // The same for the print scheduler's socket backend, without its network
  // status queries, which a stand-in does not answer.
  std::string SchedulerUri() const;
  // The bytes of every connection so far, in order.
  std::vector<std::string> Received() const;
  size_t TotalReceived() const;

  // One connection as the printer saw it.
  struct Connection {
    std::string bytes;
    bool finished = false;  // the sender closed its side
    bool dropped = false;   // reset by the plan before the sender's end
    bool ended = false;     // no more is read (finished, dropped or stopped)
    // With PjlPrinting: the PCL of its PJL job, the pages printed (and
    // reported) of it, and whether the job's end was reported.
    std::string pcl;
    size_t pages_printed = 0;
    bool job_end_reported = false;
  };
  std::vector<Connection> Connections() const;
  // Waits until `count` connections have ended; false when `seconds` pass
  // first.
  bool WaitForConnections(size_t count, double seconds) const;
  // While held, nothing is read (a busy printer): the sender blocks once
  // the socket buffers are full. Reading goes on when released.
  void HoldReading(bool hold) { hold_ = hold; }

 private:
  void Serve();
  // Prints the next page when it is due and reports it; reports the job's
  // end after its last page.
  void PrintDue(int conn, size_t index);

  std::vector<ConnectionPlan> plan_;
  PjlPrinting pjl_;
  std::chrono::steady_clock::time_point next_print_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> hold_ = false;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Connection> connections_;
  std::thread thread_;
};

// A FIFO at `path` whose reader reads `bytes` and then stops until
// Resume(), after which it reads to the end.
class StallingFifo {
 public:
  StallingFifo(std::string path, size_t bytes);
  ~StallingFifo();
  StallingFifo(const StallingFifo&) = delete;
  StallingFifo& operator=(const StallingFifo&) = delete;

  void Resume() { resume_ = true; }
  std::string Received() const;
  // Waits until the writer closed the FIFO and all it wrote was read (a
  // program that ended may have left bytes in the pipe); true when so.
  bool WaitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

 private:
  std::string path_;
  size_t bytes_;
  std::atomic<bool> resume_ = false;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> ended_ = false;
  mutable std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

// A FIFO at `path` whose reader takes `chunk` bytes every `every` (a slow
// printer that keeps taking bytes: 64 bytes every 100 ms is 640 bytes a
// second) through the smallest pipe the kernel gives (one page).
class SlowFifo {
 public:
  SlowFifo(std::string path, size_t chunk, std::chrono::milliseconds every);
  ~SlowFifo();
  SlowFifo(const SlowFifo&) = delete;
  SlowFifo& operator=(const SlowFifo&) = delete;

  std::string Received() const;
  // Waits until the writer closed the FIFO and all it wrote was read.
  bool WaitForEnd(std::chrono::milliseconds timeout) const;

 private:
  std::string path_;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> ended_ = false;
  mutable std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

}  // namespace tv::test
