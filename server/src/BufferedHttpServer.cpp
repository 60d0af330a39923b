/*
 * Puts a buffering front before the httplib server: one poller thread collects bytes from every
 * waiting connection, and a worker thread runs the library only once a whole request is in memory.
 * A Connection moves by unique_ptr from the accept loop to incoming_, the poller's watched list,
 * ready_ and a worker, then back to incoming_ while it is kept alive. RequestFramer decides where
 * a request ends or that it is refused; the library then reads just those bytes through
 * ConnectionStream. The queues, the connection count and the counters are shared under mutex_,
 * which closeConnection takes itself, so it must be called without it.
 */
#include "BufferedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "ServerLog.h"

namespace gameserver {

using Clock = std::chrono::steady_clock;

// One owner at a time holds it, and the handover goes through a queue under mutex_, so its fields
// are used without a lock.
struct BufferedHttpServer::Connection {
  Connection(int socket, const HttpLimits& limits, std::size_t maxBody)
      : fd(socket), framer(limits.maxHeadBytes, maxBody) {}

  int fd = -1;
  std::string buffer;             // received, not yet read by the library
  Clock::time_point deadline;     // the request must be in, or the idle connection closes
  bool waitingForRequest = true;  // false: idle between requests
  bool closing = false;           // refused: what still comes is dropped until the deadline
  int served = 0;                 // requests answered on this connection
  RequestFramer framer;           // of the first request in `buffer`
  RequestFramer::Frame frame;     // as the framer last read it
  std::string remoteIp, localIp;
  int remotePort = 0, localPort = 0;
};

// ---- Framing ------------------------------------------------------------------------------------

namespace {

// RFC 9110's token: the characters a field name is made of.
bool isTokenChar(unsigned char c) {
  if (std::isalnum(c) != 0) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Field names compare without regard to case: "content-length" must be found as surely as
// "Content-Length".
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The result points into the argument's own bytes. A value of blanks alone becomes empty, which
// the Content-Length check refuses.
std::string_view trimmed(std::string_view value) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!value.empty() && blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && blank(value.back())) value.remove_suffix(1);
  return value;
}

}  // namespace

// The refusal stays in frame_, so later calls of frame() return it again without reading on.
RequestFramer::Frame RequestFramer::refuse(int status, const char* why) {
  frame_.verdict = Verdict::Refused;
  frame_.status = status;
  frame_.why = why;
  return frame_;
}

// Resumes where the last call stopped, so `in` must be the same buffer, only added to since;
// lineStart_ and skipped are offsets into it. For "\r\nGET / HTTP/1.1\r\nHost: a\r\n\r\n" skipped
// is 2, the head ends at offset 29 and size is 27, so the request is complete at 29 bytes.
RequestFramer::Frame RequestFramer::frame(std::string_view in) {
  if (frame_.verdict == Verdict::Refused) return frame_;
  if (!headRead_) {
    if (!requestLineRead_) {
      while (in.substr(frame_.skipped, 2) == "\r\n") frame_.skipped += 2;
      // The first line starts after the skipped empty lines; the maximum keeps the position from
      // moving back.
      lineStart_ = std::max(lineStart_, frame_.skipped);
    }
    for (;;) {
      const std::size_t lf = in.find('\n', lineStart_);
      // Empty lines skipped before the request count too: the limit is on what is held.
      if ((lf == std::string_view::npos ? in.size() : lf + 1) > maxHead_) {
        // Without an LF all bytes held count, so a line that never ends is refused too. With one,
        // only the bytes up to it count, so a body that came along with its head does not.
        return refuse(431, "a request head over the limit");
      }
      if (lf == std::string_view::npos) {
        // A CR that is not the last byte so far can no longer be followed by its LF.
        const std::size_t cr = in.find('\r', lineStart_);
        // A CR in last place may still get its LF with the next bytes, so it is left undecided.
        if (cr != std::string_view::npos && cr + 1 < in.size()) {
          return refuse(400, "a CR not followed by LF");
        }
        return frame_;
      }
      // The first test keeps in[lf - 1] from reaching before this line, or before the buffer when
      // the line starts at 0.
      if (lf == lineStart_ || in[lf - 1] != '\r') return refuse(400, "a line ending in a bare LF");
      const std::string_view line = in.substr(lineStart_, lf - 1 - lineStart_);
      if (line.find('\r') != std::string_view::npos) return refuse(400, "a CR not followed by LF");
      lineStart_ = lf + 1;
      if (!requestLineRead_) {
        requestLineRead_ = true;  // the library judges the request line itself
      } else if (line.empty()) {
        headRead_ = true;
        // Counted from the first byte after the skipped lines to the end of the body; bodyLength_
        // has been checked against maxBody_ by now.
        frame_.size = lineStart_ - frame_.skipped + bodyLength_;
        break;
      } else if (!readField(line)) {
        // readField has already put the refusal into frame_.
        return frame_;
      }
    }
  }
  // Once the head is read, later calls come straight here and only compare sizes. Bytes past the
  // request belong to the next one and do no harm to the verdict.
  frame_.verdict =
      in.size() >= frame_.skipped + frame_.size ? Verdict::Complete : Verdict::Incomplete;
  return frame_;
}

// Needs a line that is not empty, which frame() ensures by taking the empty line as the end of the
// head. Returns false only after refuse(); fields that do not bear on framing pass once their form
// is checked.
bool RequestFramer::readField(std::string_view line) {
  if (line.front() == ' ' || line.front() == '\t') {
    refuse(400, "a folded header line");
    return false;
  }
  const std::size_t colon = line.find(':');
  const std::string_view name = line.substr(0, colon);
  // A blank before the colon fails here as well: "Host : a" gives the name "Host ", and a space is
  // no token character.
  if (colon == std::string_view::npos || name.empty() ||
      !std::all_of(name.begin(), name.end(),
                   [](char c) { return isTokenChar(static_cast<unsigned char>(c)); })) {
    refuse(400, "a header line that is not a field name and its colon");
    return false;
  }
  const std::string_view value = trimmed(line.substr(colon + 1));
  for (const char ch : value) {
    // Taken as unsigned so that bytes from 0x80 up pass; as a signed char they would be negative
    // and count as below 0x20.
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      refuse(400, "a control character in a field value");
      return false;
    }
  }
  // Refused whatever its value: the framer finds the end of a body from Content-Length alone, and
  // a chunked body does not give its size in advance.
  if (sameName(name, "Transfer-Encoding")) {
    refuse(501, "a Transfer-Encoding");
    return false;
  }
  if (sameName(name, "Content-Length")) {
    // A repeat is refused even when both give the same number.
    if (hasLength_) {
      refuse(400, "a second Content-Length");
      return false;
    }
    hasLength_ = true;
    // from_chars stops at the first character it can't use and would take "12abc" as 12, so
    // anything but digits is ruled out first.
    if (value.empty() ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      refuse(400, "a Content-Length that is not a number");
      return false;
    }
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), bodyLength_);
    // A number too large for bodyLength_ sets ec and gets the same 413 as one that is merely over
    // the limit.
    if (ec != std::errc() || bodyLength_ > maxBody_) {
      refuse(413, "a body over the payload limit");
      return false;
    }
  }
  return true;
}

namespace {

// If the system call fails, ip and port keep what they held, which for a new Connection is an
// empty string and 0.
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

// Meant for poll(): a time already past gives 0, since a negative timeout would wait without end,
// and a long one is cut to a second, so 2500 ms left gives 1000. Callers must therefore check the
// clock themselves after a timeout.
int millisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1000));
}

// Best effort: the client may already be gone, and a full send buffer is not waited for.
void sendQuietly(int fd, const char* text) {
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE, which
  // would by default end the process.
  [[maybe_unused]] const ssize_t sent =
      ::send(fd, text, std::strlen(text), MSG_DONTWAIT | MSG_NOSIGNAL);
}

// The answer to a request the front refuses: the client is told the connection ends with it.
std::string refusal(int status) {
  const char* reason = status == 408   ? "Request Timeout"
                       : status == 413 ? "Payload Too Large"
                       : status == 431 ? "Request Header Fields Too Large"
                       : status == 501 ? "Not Implemented"
                                       : "Bad Request";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
}

// The library reads the request through this: exactly the bytes of the one request the front
// framed, from what the poller buffered, never from the socket.
class ConnectionStream : public httplib::Stream {
 public:
  // begin and end are offsets into the connection's buffer, so the buffer must stay unchanged and
  // the Connection alive while the library uses the stream.
  ConnectionStream(BufferedHttpServer::Connection& c, std::size_t begin, std::size_t end,
                   std::chrono::milliseconds writeTimeout)
      : c_(c), at_(begin), end_(end), writeTimeout_(writeTimeout) {}

  // Bytes of the request the library did not read.
  std::size_t unread() const { return end_ - at_; }

  bool is_readable() const override { return at_ < end_; }
  bool is_writable() const override { return true; }

  ssize_t read(char* ptr, size_t size) override {
    // Stops at end_ even if a pipelined request follows in the buffer; once the request is used
    // up, this returns 0.
    const std::size_t n = std::min(size, end_ - at_);
    std::memcpy(ptr, c_.buffer.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }

  // Sends everything or returns -1. The timeout covers the whole call, not each send, so a client
  // that takes a few bytes at a time can't stretch it.
  ssize_t write(const char* ptr, size_t size) override {
    std::size_t sent = 0;
    const auto until = Clock::now() + writeTimeout_;
    while (sent < size) {
      pollfd p{c_.fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, millisecondsUntil(until));
      if (ready < 0 && errno != EINTR) return -1;
      // Either a slice of at most a second ran out or a signal came; only the overall time decides
      // whether to give up.
      if (ready <= 0) {
        if (Clock::now() >= until) return -1;
        continue;
      }
      const ssize_t n = ::send(c_.fd, ptr + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0) {
        // poll() may report room that send() then doesn't find, so this goes back to waiting.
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
  std::size_t at_;
  const std::size_t end_;  // of the request in the buffer
  std::chrono::milliseconds writeTimeout_;
};

}  // namespace

// The library's accept loop hands each new connection to its task queue; this queue takes it
// over on the spot (process_and_close_socket returns at once), and runs the poller and the
// workers for as long as the loop runs.
class BufferedHttpServer::Intake : public httplib::TaskQueue {
 public:
  // The server's threads start when the library creates its queue and stop when it shuts the queue
  // down.
  explicit Intake(BufferedHttpServer& server) : server_(server) { server_.start(); }
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override { server_.stopAll(); }

 private:
  BufferedHttpServer& server_;
};

BufferedHttpServer::BufferedHttpServer(HttpLimits limits) : limits_(limits) {
  new_task_queue = [this] { return new Intake(*this); };
}

// Does nothing if the loop has already stopped. Otherwise the threads must be joined here, as
// destroying a joinable std::thread ends the process.
BufferedHttpServer::~BufferedHttpServer() {
  stopAll();
}

// Counts connections wherever they are: queued, watched by the poller or with a worker.
std::size_t BufferedHttpServer::connectionCount() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

// The number from the poller's last pass, of connections with part of a request in their buffer.
std::size_t BufferedHttpServer::bufferingCount() const {
  return buffering_.load();
}

FrontCounters BufferedHttpServer::counters() const {
  std::lock_guard lock(mutex_);
  return counted_;
}

// Calling listen() again on a listening socket sets its backlog anew. Returns false while the
// library has no socket open.
bool BufferedHttpServer::widenListenBacklog() {
  const socket_t sock = svr_sock_;
  return sock != INVALID_SOCKET && ::listen(sock, limits_.listenBacklog) == 0;
}

void BufferedHttpServer::start() {
  std::lock_guard lock(mutex_);
  if (running_) return;
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Set before the threads start, as both loops end when they find it false. They first wait for
  // mutex_, held here until all are started.
  running_ = true;
  poller_ = std::thread([this] { pollLoop(); });
  // At least one worker runs, even if the setting is 0 or negative.
  for (int i = 0; i < std::max(1, limits_.workers); ++i) {
    workers_.emplace_back([this] { workLoop(); });
  }
}

// The order matters: drain while the threads still work, clear running_, join, and only then close
// what is left in the queues. A second call finds running_ false and returns.
void BufferedHttpServer::stopAll() {
  {
    std::unique_lock lock(mutex_);
    if (!running_) return;
    if (limits_.drainDeadline.count() > 0) {
      draining_ = true;
      wake();
      const std::size_t held = connections_;
      // The wait releases mutex_, so workers can finish their answers and the poller can close
      // idle connections. closeConnection signals each one that goes.
      drained_.wait_for(lock, limits_.drainDeadline, [this] { return connections_ == 0; });
      logLine("stopping: %zu connections held, %zu left after the drain", held, connections_);
    }
    running_ = false;
  }
  workReady_.notify_all();
  wake();
  if (poller_.joinable()) poller_.join();
  // Waits for the request a worker is answering. After this no other thread of the server touches
  // the queues.
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  std::deque<std::unique_ptr<Connection>> left;
  {
    std::lock_guard lock(mutex_);
    // Moved out first because closeConnection locks mutex_, which is held here.
    for (auto& c : incoming_) left.push_back(std::move(c));
    for (auto& c : ready_) left.push_back(std::move(c));
    incoming_.clear();
    ready_.clear();
  }
  for (auto& c : left) closeConnection(std::move(c));
  ::close(wakeFd_);
  wakeFd_ = -1;
}

// Ends the poller's wait early. Several calls before the poller reads add up in the eventfd and
// cost it one pass.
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
  auto c = std::make_unique<Connection>(sock, limits_, payload_max_length_);
  c->deadline = Clock::now() + limits_.requestDeadline;
  {
    std::lock_guard lock(mutex_);
    // Once running_ is false no poller would take the connection from incoming_, so it is turned
    // away like one over the limit.
    if (running_ && connections_ < limits_.maxConnections) {
      ++connections_;
      ++counted_.connectionsAccepted;
      addressOf(sock, true, c->remoteIp, c->remotePort);
      addressOf(sock, false, c->localIp, c->localPort);
      incoming_.push_back(std::move(c));
      wake();
      return true;
    }
    ++counted_.connectionsTurnedAway;
  }
  logFault("%zu connections open: a new one is closed at once", limits_.maxConnections);
  ::close(sock);
  return false;
}

// Only for connections counted in connections_; one turned away at the door is closed directly.
// The socket is closed before the count drops, so a drain that sees 0 knows that all sockets are
// closed.
void BufferedHttpServer::closeConnection(std::unique_ptr<Connection> connection) {
  ::shutdown(connection->fd, SHUT_RDWR);
  ::close(connection->fd);
  std::lock_guard lock(mutex_);
  --connections_;
  if (draining_) drained_.notify_all();
}

// Leaves the verdict in c.frame, where refuseIfRefused and answer read it.
bool BufferedHttpServer::requestIsIn(Connection& c) {
  c.frame = c.framer.frame(c.buffer);
  return c.frame.verdict == RequestFramer::Verdict::Complete;
}

// How long a refused connection is kept, dropping what the client still sends, before it is
// closed: closing a socket with unread bytes resets it, and a reset can reach the client before
// it has read its answer.
constexpr std::chrono::seconds kLingerAfterRefusal{2};

// Acts on the frame from the last requestIsIn, which must come first. On true the connection still
// has to be watched until its linger time is over.
bool BufferedHttpServer::refuseIfRefused(Connection& c) {
  if (c.frame.verdict != RequestFramer::Verdict::Refused) return false;
  const int status = c.frame.status;
  logLine("a client at %s sent %s: answered %d and closed", c.remoteIp.c_str(), c.frame.why,
          status);
  {
    std::lock_guard lock(mutex_);
    switch (status) {
      case 413:
        ++counted_.bodyTooLarge;
        break;
      case 431:
        ++counted_.headTooLarge;
        break;
      case 501:
        ++counted_.transferCoding;
        break;
      default:
        ++counted_.malformed;
        break;
    }
  }
  sendQuietly(c.fd, refusal(status).c_str());
  ::shutdown(c.fd, SHUT_WR);
  // From here the poller reads only to drop, and the framer is not asked again.
  c.closing = true;
  c.buffer.clear();
  c.deadline = Clock::now() + kLingerAfterRefusal;
  return true;
}

// The only thread that receives from sockets. Each pass takes over incoming connections, waits for
// bytes, a wake or the nearest deadline, then sends each watched connection to a worker, closes it
// or keeps it.
void BufferedHttpServer::pollLoop() {
  std::vector<std::unique_ptr<Connection>> watched;
  std::vector<pollfd> fds;
  for (;;) {
    std::deque<std::unique_ptr<Connection>> arrived;
    {
      std::lock_guard lock(mutex_);
      if (!running_) break;
      arrived.swap(incoming_);
    }
    for (auto& c : arrived) {
      // A connection back from a worker may already hold a whole pipelined request. poll() would
      // not report bytes that have left the socket, so it is checked before the wait.
      if (requestIsIn(*c)) {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(c));
        workReady_.notify_one();
      } else {
        // The result doesn't matter here: refused or merely incomplete, the connection is watched.
        refuseIfRefused(*c);
        watched.push_back(std::move(c));
      }
    }

    // Slot 0 is the wake descriptor, so watched[i] is found at fds[i + 1]; watched must not change
    // until the loop below is done.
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
      // Empties the eventfd; otherwise the next poll() would return at once.
      [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
    }

    const auto now = Clock::now();
    std::vector<std::unique_ptr<Connection>> kept;
    std::size_t buffering = 0;
    for (std::size_t i = 0; i < watched.size(); ++i) {
      std::unique_ptr<Connection>& c = watched[i];
      bool gone = false;
      if (fds[i + 1].revents != 0) {
        char chunk[4096];
        for (;;) {
          const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT);
          if (n > 0) {
            if (c->closing) continue;
            // The first byte after an idle spell starts a new request and swaps the idle deadline
            // for the request's.
            if (!c->waitingForRequest) {
              c->waitingForRequest = true;
              c->deadline = now + limits_.requestDeadline;
            }
            c->buffer.append(chunk, static_cast<std::size_t>(n));
            // The framer refuses a head over its limit and a body over the payload limit: no
            // request can need more than this.
            if (c->buffer.size() > limits_.maxHeadBytes + payload_max_length_) break;
            continue;
          }
          if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
          if (n < 0 && errno == EINTR) continue;
          gone = true;  // closed by the client, or broken
          break;
        }
      }
      if (gone || (c->closing && now >= c->deadline)) {
        closeConnection(std::move(c));
        continue;
      }
      if (c->closing) {
        kept.push_back(std::move(c));
        continue;
      }
      // Checked before the deadline, so a request completed in this pass is answered even if its
      // time has just run out. While a worker has the connection it is not watched, and its buffer
      // is the worker's alone.
      if (requestIsIn(*c)) {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(c));
        workReady_.notify_one();
        continue;
      }
      if (refuseIfRefused(*c)) {
        kept.push_back(std::move(c));
        continue;
      }
      // A connection with part of a request keeps its place during a drain, until the request is
      // in or its deadline passes.
      if (draining_ && !c->waitingForRequest) {
        closeConnection(std::move(c));  // idle: nothing held for it
        continue;
      }
      if (now >= c->deadline) {
        // Only a client that owes a request gets a 408; an idle connection is closed without a
        // word.
        if (c->waitingForRequest) {
          logLine("a client at %s sent no whole request within %lld ms: closed",
                  c->remoteIp.c_str(), static_cast<long long>(limits_.requestDeadline.count()));
          {
            std::lock_guard lock(mutex_);
            ++counted_.timedOut;
          }
          sendQuietly(c->fd, refusal(408).c_str());
        }
        closeConnection(std::move(c));
        continue;
      }
      if (!c->buffer.empty()) ++buffering;
      kept.push_back(std::move(c));
    }
    watched.swap(kept);
    buffering_ = buffering;
  }
  for (auto& c : watched) closeConnection(std::move(c));
  buffering_ = 0;
}

void BufferedHttpServer::workLoop() {
  for (;;) {
    std::unique_ptr<Connection> c;
    {
      std::unique_lock lock(mutex_);
      workReady_.wait(lock, [this] { return !running_ || !ready_.empty(); });
      // Stopping comes before waiting work: requests still in ready_ are left for stopAll to
      // close.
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
  const RequestFramer::Frame frame = c->frame;
  const std::size_t end = frame.skipped + frame.size;
  ConnectionStream stream(*c, frame.skipped, end,
                          std::chrono::duration_cast<std::chrono::milliseconds>(writeTimeout));
  // served doesn't yet include this request: with a limit of 5 the fifth comes in with served at
  // 4, and 4 + 1 >= 5 makes it the last.
  const bool lastOnThisConnection =
      draining_ ||
      static_cast<std::size_t>(c->served) + 1 >= keep_alive_max_count_;
  bool closedByRequest = false;
  const bool answered = process_request(stream, lastOnThisConnection, closedByRequest, nullptr);
  ++c->served;
  {
    std::lock_guard lock(mutex_);
    ++counted_.requestsAnswered;
  }
  // A handler may answer without reading the whole body. The rest must go too, or it would be
  // taken for the start of the next request.
  if (stream.unread() > 0) {
    logLine("a request from %s was answered with %zu of its %zu bytes unread: they are dropped",
            c->remoteIp.c_str(), stream.unread(), frame.size);
  }
  c->buffer.erase(0, end);
  // The framer's offsets refer to the buffer before the erase, so it must start afresh.
  c->framer.reset();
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
    // closeConnection locks mutex_ itself, so it has to be free by then.
    lock.unlock();
    closeConnection(std::move(c));
    return;
  }
  incoming_.push_back(std::move(c));
  // Without this the poller could sit in poll() for up to a second before it sees the connection.
  wake();
}

namespace {

// A request held in memory, and what the library writes back.
class MemoryStream : public httplib::Stream {
 public:
  // Keeps a view, so the caller's bytes must outlive the stream.
  explicit MemoryStream(std::string_view request) : request_(request) {}
  std::string& written() { return written_; }

  bool is_readable() const override { return read_ < request_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const std::size_t n = std::min(size, request_.size() - read_);
    std::memcpy(ptr, request_.data() + read_, n);
    read_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    written_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  socket_t socket() const override { return INVALID_SOCKET; }

 private:
  std::string_view request_;
  std::size_t read_ = 0;
  std::string written_;
};

}  // namespace

// Runs the library on the calling thread, past the framer, the poller and the counters, so the
// front's refusals don't apply. The result is the answer as it would go over the wire, head and
// body together.
std::string BufferedHttpServer::answerInMemory(std::string_view request) {
  MemoryStream stream(request);
  bool closed = false;
  process_request(stream, true, closed, nullptr);
  return std::move(stream.written());
}

}  // namespace gameserver
