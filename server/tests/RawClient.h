#pragma once
// A raw loopback connection to the server under test: bytes sent exactly as written, answers
// read as they come.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

namespace servertest {

// A raw loopback connection to the server under test.
class RawClient {
 public:
  explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ =
        fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  bool send(const std::string& text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // True once the server has closed the connection (after whatever it answered); with no wait,
  // whether it has closed it by now.
  bool closedByServer(int waitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    char buffer[512];
    do {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, waitMs > 0 ? 20 : 0) <= 0) continue;
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0) return true;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return true;
      if (n > 0) answer_.append(buffer, static_cast<std::size_t>(n));
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }
  const std::string& answer() const { return answer_; }

  // The next whole answer (head and the body its Content-Length announces), taken off what has
  // arrived; empty when none is whole within `waitMs`.
  std::string nextAnswer(int waitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
      const std::size_t headEnd = answer_.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        std::size_t length = 0;
        const std::string key = "\r\nContent-Length: ";
        const std::size_t at = answer_.substr(0, headEnd).find(key);
        if (at != std::string::npos) length = std::stoul(answer_.substr(at + key.size()));
        if (answer_.size() >= headEnd + 4 + length) {
          std::string whole = answer_.substr(0, headEnd + 4 + length);
          answer_.erase(0, whole.size());
          return whole;
        }
      }
      if (std::chrono::steady_clock::now() >= until) return {};
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0) return {};
      if (n > 0) answer_.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  bool connected_ = false;
  std::string answer_;
};

}  // namespace servertest
