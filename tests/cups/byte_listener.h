// A network printer for scheduler tests: listens on 127.0.0.1 at a free
// port and keeps what each connection sends, as the printer would receive
// it. It can drop connections part-way, as a printer that is switched off
// or loses its link does.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tvtest {

class ByteListener {
 public:
  struct Connection {
    std::string bytes;
    bool finished = false;  // the sender closed its side
    bool dropped = false;   // we reset the connection before the end
  };

  ByteListener();
  ~ByteListener();
  ByteListener(const ByteListener&) = delete;
  ByteListener& operator=(const ByteListener&) = delete;

  int port() const { return port_; }
  // "socket://127.0.0.1:PORT" without the scheduler's network status
  // queries, which a plain listener does not answer.
  std::string DeviceUri() const;

  // The next `count` connections are reset once `after_bytes` bytes of
  // each have arrived.
  void DropNext(int count, size_t after_bytes);

  // While held, connections are accepted but nothing is read from them (a
  // busy printer): the sender blocks once the socket buffers are full.
  void HoldReading(bool hold);

  // Waits until `count` connections have finished (or were dropped);
  // false when `seconds` pass first.
  bool WaitForConnections(size_t count, double seconds);
  std::vector<Connection> Connections();

 private:
  void AcceptLoop();
  void Serve(int fd, size_t index);

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Connection> connections_;
  int drops_left_ = 0;
  size_t drop_after_ = 0;
  bool hold_ = false;
  bool stopping_ = false;
  std::vector<std::thread> servers_;
  std::thread acceptor_;
};

}  // namespace tvtest
