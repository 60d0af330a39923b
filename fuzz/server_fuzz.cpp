// Hostile requests against the server's request handlers, through the HTTP layer as a client
// sends them: a server on a loopback port with a private database, started once per process.
// The first input byte picks the endpoint; the rest is the query, in which bytes that cannot
// stand in a request line are percent-encoded (so '%', '&' and '=' stay the fuzzer's own).
// Every answer must be one of the server's statuses with a JSON object body.
//
// A first byte of 0xF0 or more makes the rest raw bytes of a connection: the front's framer must
// read them the same whole and a byte at a time, and once it has read a whole request (or refused
// one), the live server, sent the same bytes on a connection of its own, answers with an HTTP
// status line, the framer's own status when it refused.
//
// The client is a few lines of plain sockets rather than an HTTP library: it acknowledges each
// reply at once, so the server's header-then-body writes do not wait out a delayed ACK, which
// would hold the fuzzer to a few dozen requests a second.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "Advertising.h"
#include "BufferedHttpServer.h"
#include "FuzzSupport.h"
#include "GameServer.h"
#include "GameStore.h"
#include "ServerLog.h"

namespace {

struct Reply {
  int status = 0;
  std::string body;
};

class LoopbackServer {
 public:
  LoopbackServer() {
    gameserver::setLogEnabled(false);
    std::string error;
    store_ = gameserver::GameStore::open(":memory:", error);
    if (!store_) std::abort();
    // Every input may bind a new ID from this one address: no limit on that here.
    server_ = std::make_unique<gameserver::GameServer>(
        *store_, advertising_, gameserver::HttpLimits{},
        gameserver::PlayerLimits{.newIdsPerAddressPerMinute = 1'000'000'000});
    const std::optional<int> bound = server_->bind("127.0.0.1", 0);
    if (!bound) std::abort();
    port_ = *bound;
    thread_ = std::thread([this] { server_->run(); });
    while (!server_->isRunning()) std::this_thread::yield();
  }
  ~LoopbackServer() {
    disconnect();
    server_->stop();
    thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // One GET on the kept connection. A connection the server closed (it ends a kept connection
  // after a few requests) is opened again; a transfer that fails is tried on a new connection
  // a few times before the server counts as not answering. A server that hangs is caught by the
  // fuzzer's timeout instead.
  std::optional<Reply> get(const std::string& target) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      if (attempt > 1) std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
      if (fd_ < 0 && !connectNow()) continue;
      if (std::optional<Reply> reply = exchange(target)) return reply;
      std::fprintf(stderr, "server_fuzz: attempt %d: %s\n", attempt, failure_.c_str());
      disconnect();
    }
    return std::nullopt;
  }

 private:
  bool connectNow() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      std::fprintf(stderr, "server_fuzz: connect: %s\n", std::strerror(errno));
      disconnect();
      return false;
    }
    buffer_.clear();
    return true;
  }
  void disconnect() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  bool fill() {
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    char chunk[16384];
    ssize_t n;
    // The fuzzer's timer signal interrupts waits: go on waiting.
    while ((n = ::recv(fd_, chunk, sizeof chunk, 0)) < 0 && errno == EINTR) {
    }
    if (n <= 0) {
      failure_ = n == 0 ? "the server closed the connection" : std::strerror(errno);
      return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  // Whatever the server sent since the last reply was taken, without waiting; false when the
  // server has closed the connection (an idle keep-alive connection ends that way).
  bool takeWaiting() {
    char chunk[16384];
    for (;;) {
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) {
        buffer_.append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
        return false;
      } else if (errno != EINTR) {
        return true;
      }
    }
  }

  std::optional<Reply> exchange(const std::string& target) {
    // Each request waits for its reply, so anything here is a reply no request asked for: every
    // later reply on the connection would be taken for the one before it.
    if (!takeWaiting()) {
      failure_ = "the server closed the connection";
      return std::nullopt;
    }
    if (!buffer_.empty()) {
      std::fprintf(stderr, "server_fuzz: a reply came after the reply to %s\n",
                   lastTarget_.c_str());
    }
    fuzzing::require(buffer_.empty(), "no reply comes without a request");
    lastTarget_ = target;
    const std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n";
    ssize_t sent;
    while ((sent = ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL)) < 0 &&
           errno == EINTR) {
    }
    if (sent != static_cast<ssize_t>(request.size())) {
      failure_ = std::string("send: ") + std::strerror(errno);
      return std::nullopt;
    }
    std::size_t headerEnd;
    while ((headerEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return std::nullopt;
    }
    const std::string head = buffer_.substr(0, headerEnd);
    buffer_.erase(0, headerEnd + 4);
    Reply reply;
    if (head.size() < 12 || head.compare(0, 9, "HTTP/1.1 ") != 0) std::abort();
    reply.status = std::stoi(head.substr(9, 3));
    std::size_t length = 0;
    const std::string key = "\r\nContent-Length: ";
    if (const std::size_t at = head.find(key); at != std::string::npos) {
      length = std::stoul(head.substr(at + key.size()));
    }
    while (buffer_.size() < length) {
      if (!fill()) return std::nullopt;
    }
    reply.body = buffer_.substr(0, length);
    buffer_.erase(0, length);
    fuzzing::require(buffer_.empty(), "one reply to one request");
    if (head.find("\r\nConnection: close") != std::string::npos) disconnect();
    return reply;
  }

  gameserver::Advertising advertising_{""};
  std::unique_ptr<gameserver::GameStore> store_;
  std::unique_ptr<gameserver::GameServer> server_;
  std::thread thread_;
  int port_ = 0;
  int fd_ = -1;
  std::string buffer_;
  std::string failure_;
  std::string lastTarget_;  // of the last request sent

 public:
  // `bytes` on a connection of its own: the status of the first answer, 0 when none came.
  int rawStatus(std::string_view bytes) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int fd = -1;
    // A connection this side cannot open is the machine's, not the server's: on a machine whose
    // tests have just left tens of thousands of loopback connections waiting out their close,
    // the ports to connect from can run out for a moment.
    for (int attempt = 0; attempt < 100; ++attempt) {
      fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) std::abort();
      // Closed with a reset once the answer is read, so that thousands of these a second leave
      // no port of ours waiting out a close.
      const linger reset{.l_onoff = 1, .l_linger = 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
      const int error = errno;
      ::close(fd);
      fd = -1;
      if (error != EADDRNOTAVAIL && error != EINTR) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    fuzzing::require(fd >= 0, "a loopback connection to the server opens");
    std::string answer;
    if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(bytes.size())) {
      char chunk[4096];
      while (answer.find("\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(chunk, static_cast<std::size_t>(n));
      }
    }
    ::close(fd);
    if (answer.size() < 12 || answer.compare(0, 9, "HTTP/1.1 ") != 0) return 0;
    return std::atoi(answer.substr(9, 3).c_str());
  }
};

void fuzzRawBytes(LoopbackServer& loopback, std::string_view bytes) {
  using gameserver::RequestFramer;
  constexpr std::size_t kHead = gameserver::HttpLimits{}.maxHeadBytes, kBody = 64 * 1024;
  RequestFramer whole(kHead, kBody);
  const RequestFramer::Frame frame = whole.frame(bytes);
  RequestFramer piecewise(kHead, kBody);
  RequestFramer::Frame last;
  for (std::size_t n = 1; n <= bytes.size(); ++n) {
    last = piecewise.frame(bytes.substr(0, n));
    if (last.verdict != RequestFramer::Verdict::Incomplete) break;
  }
  fuzzing::require(
      last.verdict == frame.verdict && last.status == frame.status &&
          (frame.verdict != RequestFramer::Verdict::Complete || last.size == frame.size),
      "a head is read the same whole and a byte at a time");
  if (frame.verdict == RequestFramer::Verdict::Incomplete) return;
  if (frame.verdict == RequestFramer::Verdict::Complete) {
    fuzzing::require(frame.skipped + frame.size <= bytes.size(), "a request within the bytes");
  }
  const int status = loopback.rawStatus(bytes);
  fuzzing::require(status >= 100 && status <= 599, "the server answers what the front read");
  if (frame.verdict == RequestFramer::Verdict::Refused) {
    fuzzing::require(status == frame.status, "the front's refusal is the answer");
  }
}

constexpr const char* kPaths[] = {
    "/Tindarels/userInfo.php",     "/Tindarels/InsertScore.php",   "/Tindarels/updateScore.php",
    "/Tindarels/endGame.php",      "/Tindarels/rankingResult.php", "/xe/ad/tindarels/adv_96.txt",
    "/xe/ad/tindarels/adv_96.png", "/Tindarels/none.php",
};

std::string requestTarget(std::string_view query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : query) {
    const auto c = static_cast<unsigned char>(ch);
    if (c > 0x20 && c < 0x7f && c != '#') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static LoopbackServer loopback;
  if (size == 0) return 0;
  if (data[0] >= 0xF0) {
    fuzzRawBytes(loopback, fuzzing::asText(data + 1, size - 1));
    return 0;
  }
  const std::size_t endpoint = data[0] % std::size(kPaths);
  const std::optional<Reply> reply = loopback.get(
      std::string(kPaths[endpoint]) + "?" + requestTarget(fuzzing::asText(data + 1, size - 1)));
  fuzzing::require(reply.has_value(), "the server answers every request");
  if (endpoint < 5 || endpoint == 7) {
    const int status = reply->status;
    fuzzing::require(status == 200 || status == 400 || status == 404 || status == 414,
                     "a game-server status (a hostile query never makes the database fail)");
    if (status != 414) {
      fuzzing::require(nlohmann::json::parse(reply->body, nullptr, false).is_object(),
                       "every game-server answer is a JSON object");
    }
  }
  return 0;
}
