#include "BufferedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "ServerLog.h"

namespace gameserver {

using Clock = std::chrono::steady_clock;

struct BufferedHttpServer::Connection {
  int fd = -1;
  std::string buffer;             // received, not yet read by the library
  Clock::time_point deadline;     // the request must be in, or the idle connection closes
  bool waitingForRequest = true;  // false: idle between requests
  int served = 0;                 // requests answered on this connection
  std::string remoteIp, localIp;
  int remotePort = 0, localPort = 0;
};

namespace {

void addressOf(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? ::getpeername(fd, raw, &size) : ::getsockname(fd, raw, &size)) != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    port = ntohs(in->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* in = reinterpret_cast<const sockaddr_in6*>(&address);
    ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
    port = ntohs(in->sin6_port);
  }
  ip = text;
}

int millisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1000));
}

// Best effort: the client may already be gone, and a full send buffer is not waited for.
void sendQuietly(int fd, const char* text) {
  [[maybe_unused]] const ssize_t sent =
      ::send(fd, text, std::strlen(text), MSG_DONTWAIT | MSG_NOSIGNAL);
}

// Where the first request in a connection's buffer ends: its head runs to the first empty line,
// its body is what a single valid Content-Length announces. The library may stop reading a
// request early (it refuses a malformed request line or an over-long header line before reading
// the rest of the head) or not read a body at all (a GET's); what it leaves of the request is
// dropped, never read as requests of their own, each with an answer a client would take for the
// answer to its next request.
struct RequestFrame {
  bool complete = false;  // the head, and the body it announces, are in the buffer
  // False when this server cannot tell where the request ends (a Transfer-Encoding, a
  // Content-Length that is malformed, repeated or over the payload limit): nothing after it on
  // the connection can be trusted to be a request of its own, so it is the connection's last.
  bool framed = true;
  std::size_t size = 0;  // head and body, when framed and complete
};

RequestFrame frameOf(const std::string& buffer, std::size_t payloadMax) {
  RequestFrame frame;
  const std::size_t headEnd = buffer.find("\r\n\r\n");
  if (headEnd == std::string::npos) return frame;
  // A body announced by Content-Length is waited for too; any other body is read by the worker,
  // within the request's deadline.
  frame.complete = true;
  std::string head = buffer.substr(0, headEnd + 2);
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  if (head.find("\r\ntransfer-encoding:") != std::string::npos) {
    frame.framed = false;
    return frame;
  }
  const std::string_view key = "\r\ncontent-length:";
  const std::size_t field = head.find(key);
  if (field == std::string::npos) {
    frame.size = headEnd + 4;
    return frame;
  }
  const auto isSpace = [&](std::size_t at) { return head[at] == ' ' || head[at] == '\t'; };
  std::size_t from = field + key.size();
  while (from < head.size() && isSpace(from)) ++from;
  std::size_t length = 0;
  const auto [end, ec] = std::from_chars(head.data() + from, head.data() + head.size(), length);
  std::size_t after = static_cast<std::size_t>(end - head.data());
  while (after < head.size() && isSpace(after)) ++after;
  const bool valid = ec == std::errc() && head.compare(after, 2, "\r\n") == 0 &&
                     head.find(key, field + key.size()) == std::string::npos;
  if (!valid || length > payloadMax) {
    frame.framed = false;
    return frame;
  }
  frame.size = headEnd + 4 + length;
  frame.complete = buffer.size() >= frame.size;
  return frame;
}

// The library reads the request through this. A framed request is read from what the poller
// buffered and ends where its frame ends, so the library never reads into the next request. An
// unframed one is read from the buffer, then, should it need more (a chunked body), from the
// socket, never past the request's deadline.
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(BufferedHttpServer::Connection& c, const RequestFrame& frame,
                   std::chrono::milliseconds writeTimeout)
      : c_(c),
        end_(frame.framed ? std::min(frame.size, c.buffer.size()) : c.buffer.size()),
        framed_(frame.framed),
        writeTimeout_(writeTimeout) {}

  std::size_t consumed() const { return consumed_; }

  bool is_readable() const override { return consumed_ < end_; }
  bool is_writable() const override { return true; }

  ssize_t read(char* ptr, size_t size) override {
    if (consumed_ < end_) {
      const std::size_t n = std::min(size, end_ - consumed_);
      std::memcpy(ptr, c_.buffer.data() + consumed_, n);
      consumed_ += n;
      return static_cast<ssize_t>(n);
    }
    if (framed_) return 0;
    for (;;) {
      if (Clock::now() >= c_.deadline) return -1;
      pollfd p{c_.fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, millisecondsUntil(c_.deadline));
      if (ready < 0 && errno != EINTR) return -1;
      if (ready <= 0) continue;
      const ssize_t n = ::recv(c_.fd, ptr, size, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      return n;
    }
  }

  ssize_t write(const char* ptr, size_t size) override {
    std::size_t sent = 0;
    const auto until = Clock::now() + writeTimeout_;
    while (sent < size) {
      pollfd p{c_.fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, millisecondsUntil(until));
      if (ready < 0 && errno != EINTR) return -1;
      if (ready <= 0) {
        if (Clock::now() >= until) return -1;
        continue;
      }
      const ssize_t n = ::send(c_.fd, ptr + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        return -1;
      }
      sent += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(sent);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = c_.remoteIp;
    port = c_.remotePort;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = c_.localIp;
    port = c_.localPort;
  }
  socket_t socket() const override { return c_.fd; }

 private:
  BufferedHttpServer::Connection& c_;
  const std::size_t end_;  // of what the library may read from the buffer
  const bool framed_;
  std::chrono::milliseconds writeTimeout_;
  std::size_t consumed_ = 0;
};

}  // namespace

// The library's accept loop hands each new connection to its task queue; this queue takes it
// over on the spot (process_and_close_socket returns at once), and runs the poller and the
// workers for as long as the loop runs.
class BufferedHttpServer::Intake : public httplib::TaskQueue {
 public:
  explicit Intake(BufferedHttpServer& server) : server_(server) { server_.start(); }
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override { server_.stopAll(); }

 private:
  BufferedHttpServer& server_;
};

BufferedHttpServer::BufferedHttpServer(HttpLimits limits) : limits_(limits) {
  new_task_queue = [this] { return new Intake(*this); };
}

BufferedHttpServer::~BufferedHttpServer() {
  stopAll();
}

std::size_t BufferedHttpServer::connectionCount() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

bool BufferedHttpServer::widenListenBacklog() {
  const socket_t sock = svr_sock_;
  return sock != INVALID_SOCKET && ::listen(sock, limits_.listenBacklog) == 0;
}

void BufferedHttpServer::start() {
  std::lock_guard lock(mutex_);
  if (running_) return;
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  running_ = true;
  poller_ = std::thread([this] { pollLoop(); });
  for (int i = 0; i < std::max(1, limits_.workers); ++i) {
    workers_.emplace_back([this] { workLoop(); });
  }
}

void BufferedHttpServer::stopAll() {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    running_ = false;
  }
  workReady_.notify_all();
  wake();
  if (poller_.joinable()) poller_.join();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  std::deque<std::unique_ptr<Connection>> left;
  {
    std::lock_guard lock(mutex_);
    for (auto& c : incoming_) left.push_back(std::move(c));
    for (auto& c : ready_) left.push_back(std::move(c));
    incoming_.clear();
    ready_.clear();
  }
  for (auto& c : left) closeConnection(std::move(c));
  ::close(wakeFd_);
  wakeFd_ = -1;
}

void BufferedHttpServer::wake() {
  const std::uint64_t one = 1;
  if (wakeFd_ < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

bool BufferedHttpServer::process_and_close_socket(socket_t sock) {
  // The library writes an answer's head and body apart: without this the body waits for the
  // client's delayed acknowledgement of the head (some 40 ms).
  const int on = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  auto c = std::make_unique<Connection>();
  c->fd = sock;
  c->deadline = Clock::now() + limits_.requestDeadline;
  {
    std::lock_guard lock(mutex_);
    if (running_ && connections_ < limits_.maxConnections) {
      ++connections_;
      addressOf(sock, true, c->remoteIp, c->remotePort);
      addressOf(sock, false, c->localIp, c->localPort);
      incoming_.push_back(std::move(c));
      wake();
      return true;
    }
  }
  logFault("%zu connections open: a new one is closed at once", limits_.maxConnections);
  ::close(sock);
  return false;
}

void BufferedHttpServer::closeConnection(std::unique_ptr<Connection> connection) {
  ::shutdown(connection->fd, SHUT_RDWR);
  ::close(connection->fd);
  std::lock_guard lock(mutex_);
  --connections_;
}

bool BufferedHttpServer::requestIsIn(const Connection& c) const {
  return frameOf(c.buffer, payload_max_length_).complete;
}

void BufferedHttpServer::pollLoop() {
  std::vector<std::unique_ptr<Connection>> watched;
  std::vector<pollfd> fds;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (!running_) break;
      for (auto& c : incoming_) {
        if (requestIsIn(*c)) {
          ready_.push_back(std::move(c));
          workReady_.notify_one();
        } else {
          watched.push_back(std::move(c));
        }
      }
      incoming_.clear();
    }

    fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
    auto soonest = Clock::now() + std::chrono::seconds(1);
    for (const auto& c : watched) {
      fds.push_back(pollfd{c->fd, POLLIN, 0});
      soonest = std::min(soonest, c->deadline);
    }
    if (::poll(fds.data(), fds.size(), millisecondsUntil(soonest)) < 0 && errno != EINTR) {
      logFault("connection poll failed: %s", std::strerror(errno));
    }
    if (fds[0].revents != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
    }

    const auto now = Clock::now();
    std::vector<std::unique_ptr<Connection>> kept;
    for (std::size_t i = 0; i < watched.size(); ++i) {
      std::unique_ptr<Connection>& c = watched[i];
      bool gone = false;
      if (fds[i + 1].revents != 0) {
        char chunk[4096];
        for (;;) {
          const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT);
          if (n > 0) {
            if (!c->waitingForRequest) {
              c->waitingForRequest = true;
              c->deadline = now + limits_.requestDeadline;
            }
            c->buffer.append(chunk, static_cast<std::size_t>(n));
            if (c->buffer.size() > limits_.maxHeadBytes + payload_max_length_) break;
            continue;
          }
          if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
          if (n < 0 && errno == EINTR) continue;
          gone = true;  // closed by the client, or broken
          break;
        }
      }
      if (gone) {
        closeConnection(std::move(c));
        continue;
      }
      if (requestIsIn(*c)) {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(c));
        workReady_.notify_one();
        continue;
      }
      if (c->buffer.find("\r\n\r\n") == std::string::npos &&
          c->buffer.size() > limits_.maxHeadBytes) {
        logLine("a client at %s sent a request head over %zu bytes: closed", c->remoteIp.c_str(),
                limits_.maxHeadBytes);
        sendQuietly(c->fd,
                    "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\n"
                    "Content-Length: 0\r\n\r\n");
        closeConnection(std::move(c));
        continue;
      }
      if (now >= c->deadline) {
        if (c->waitingForRequest) {
          logLine("a client at %s sent no whole request within %lld ms: closed",
                  c->remoteIp.c_str(), static_cast<long long>(limits_.requestDeadline.count()));
          sendQuietly(c->fd,
                      "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\n"
                      "Content-Length: 0\r\n\r\n");
        }
        closeConnection(std::move(c));
        continue;
      }
      kept.push_back(std::move(c));
    }
    watched.swap(kept);
  }
  for (auto& c : watched) closeConnection(std::move(c));
}

void BufferedHttpServer::workLoop() {
  for (;;) {
    std::unique_ptr<Connection> c;
    {
      std::unique_lock lock(mutex_);
      workReady_.wait(lock, [this] { return !running_ || !ready_.empty(); });
      if (!running_) return;
      c = std::move(ready_.front());
      ready_.pop_front();
    }
    answer(std::move(c));
  }
}

void BufferedHttpServer::answer(std::unique_ptr<Connection> c) {
  const auto writeTimeout =
      std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_);
  const RequestFrame frame = frameOf(c->buffer, payload_max_length_);
  ConnectionStream stream(*c, frame,
                          std::chrono::duration_cast<std::chrono::milliseconds>(writeTimeout));
  // An unframed request's answer says "Connection: close", and the connection ends with it.
  const bool lastOnThisConnection =
      !frame.framed || static_cast<std::size_t>(c->served) + 1 >= keep_alive_max_count_;
  bool closedByRequest = false;
  const bool answered = process_request(stream, lastOnThisConnection, closedByRequest, nullptr);
  ++c->served;
  if (frame.framed && stream.consumed() < frame.size) {
    logLine("a request from %s was answered with %zu of its %zu bytes unread: they are dropped",
            c->remoteIp.c_str(), frame.size - stream.consumed(), frame.size);
  }
  c->buffer.erase(0, frame.framed ? frame.size : stream.consumed());
  if (!answered || closedByRequest || lastOnThisConnection) {
    closeConnection(std::move(c));
    return;
  }
  // Back to the poller; a pipelined request already in the buffer is dispatched from there.
  c->waitingForRequest = !c->buffer.empty();
  c->deadline =
      Clock::now() + (c->waitingForRequest ? limits_.requestDeadline : limits_.keepAliveIdle);
  std::unique_lock lock(mutex_);
  if (!running_) {
    lock.unlock();
    closeConnection(std::move(c));
    return;
  }
  incoming_.push_back(std::move(c));
  wake();
}

}  // namespace gameserver
