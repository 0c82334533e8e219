/*
 * Listens on a loopback TCP port and records the bytes each connection sends; on request it cuts
 * connections short or stops reading. One thread accepts and starts a further thread per
 * connection. The settings and results they share with the caller are guarded by mutex_, and
 * changed_ reports each connection that ends. The byte written to the wake_ pipe at shutdown is
 * never read, so it stays visible to every polling thread.
 */
#include "tests/cups/byte_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace tvtest {

ByteListener::ByteListener() {
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one; getsockname below then puts the real number into addr.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd_, 16) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      pipe2(wake_, O_CLOEXEC) != 0) {
    std::abort();
  }
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

ByteListener::~ByteListener() {
  {
    std::lock_guard lock(mutex_);
    // Set before the wake byte is written: a held connection does not poll, and only this flag
    // lets it go on to see the pipe.
    stopping_ = true;
  }
  const char byte = 0;
  (void)!write(wake_[1], &byte, 1);
  // The acceptor is joined first because it adds to servers_; afterwards the list can no longer
  // change while it is walked.
  acceptor_.join();
  for (std::thread& t : servers_) t.join();
  close(listen_fd_);
  close(wake_[0]);
  close(wake_[1]);
}

std::string ByteListener::DeviceUri() const {
  return "socket://127.0.0.1:" + std::to_string(port_) + "/?snmp=false";
}

void ByteListener::DropNext(int count, size_t after_bytes) {
  std::lock_guard lock(mutex_);
  drops_left_ = count;
  drop_after_ = after_bytes;
}

void ByteListener::HoldReading(bool hold) {
  std::lock_guard lock(mutex_);
  hold_ = hold;
}

bool ByteListener::WaitForConnections(size_t count, double seconds) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
    size_t done = 0;
    // A connection still open has neither flag set and does not count.
    for (const Connection& c : connections_) done += c.finished || c.dropped;
    return done >= count;
  });
}

std::vector<ByteListener::Connection> ByteListener::Connections() {
  std::lock_guard lock(mutex_);
  return connections_;
}

void ByteListener::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back();
    const size_t index = connections_.size() - 1;
    // Serve gets an index, not a reference, since a later emplace_back may move the elements.
    servers_.emplace_back([this, fd, index] { Serve(fd, index); });
  }
}

void ByteListener::Serve(int fd, size_t index) {
  size_t drop_after = 0;
  bool drop = false;
  {
    std::lock_guard lock(mutex_);
    if (drops_left_ > 0) {
      --drops_left_;
      drop = true;
      drop_after = drop_after_;
    }
  }
  std::string received;
  bool finished = false;
  char buffer[65536];
  for (;;) {
    bool held;
    {
      std::lock_guard lock(mutex_);
      held = hold_ && !stopping_;
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (held) {
      // Nothing is read while held, so the socket buffers fill up and the sender's writes stall.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) break;
    size_t want = sizeof buffer;
    // Keeps the record from passing the limit: with drop_after at 100000, a full read of 65536
    // leaves at most 34464 for the next.
    if (drop && drop_after - received.size() < want) want = drop_after - received.size();
    const ssize_t n = read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Zero means the sender closed its side; a read error leaves `finished` false.
      finished = n == 0;
      break;
    }
    received.append(buffer, static_cast<size_t>(n));
    if (drop && received.size() >= drop_after) break;
  }
  if (drop && !finished) {
    // A reset rather than an orderly close: the sender's next write fails.
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  close(fd);
  std::lock_guard lock(mutex_);
  // The bytes are published only now; until then Connections() shows an empty entry. `dropped`
  // also covers read errors and shutdown, not just a drop asked for.
  connections_[index].bytes = std::move(received);
  connections_[index].finished = finished;
  connections_[index].dropped = !finished;
  changed_.notify_all();
}

}  // namespace tvtest
