#pragma once
// An HTTP server whose workers only ever see requests that have fully arrived.
//
// The library's own server gives each connection a worker from the moment it is accepted until
// it closes, and its read timeout applies to each read, not to the request: twenty clients that
// send a header line every 2 s hold twenty workers for as long as they like, and idle keep-alive
// connections hold theirs too. Here one thread watches every connection that is not being
// answered, buffers what arrives, and hands a connection to a worker only once its whole
// request (head and announced body) is in. A connection whose request has not arrived within
// HttpLimits::requestDeadline of its first byte (for a new connection: of its accepting) is
// answered 408 and closed; one idle between requests for keepAliveIdle is closed. A slow or
// idle client thus costs a buffer, never a worker.
//
// Requests are framed here: a head runs to the first empty line, and its body is what a single
// valid Content-Length announces. The library is given exactly that one request, and whatever of
// it the library leaves unread (the rest of a head after a request line it refuses, a GET's body)
// is dropped with it, so every request on a connection gets exactly one answer and the next
// answer is the next request's. A request whose end cannot be told here (one with a
// Transfer-Encoding, or with a Content-Length that is malformed, repeated or over the payload
// limit) is answered with "Connection: close" and is the last on its connection.
//
// Routes, handlers, the logger and the error handler are the library's, set on this object as
// on any httplib::Server; so are the keep-alive count, the payload limit and the write timeout.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace gameserver {

struct HttpLimits {
  std::chrono::milliseconds requestDeadline{10'000};  // a whole request, from its first byte
  std::chrono::milliseconds keepAliveIdle{5'000};     // between requests of one connection
  std::size_t maxHeadBytes = 16 * 1024;               // request line and headers
  std::size_t maxConnections = 2'000;  // beyond this a new connection is closed at once
  int workers = 8;                     // threads that answer complete requests
  int listenBacklog = 512;
};

class BufferedHttpServer : public httplib::Server {
 public:
  explicit BufferedHttpServer(HttpLimits limits = {});
  ~BufferedHttpServer() override;

  // Connections held: being read, idle between requests, or being answered.
  std::size_t connectionCount() const;

  // After binding: lets up to HttpLimits::listenBacklog connections wait to be accepted. The
  // library listens with a backlog of 5, so a burst of new connections (fifty players, or a
  // slow client's fifty) had most of theirs dropped and retried by the client a second or more
  // later.
  bool widenListenBacklog();

  struct Connection;

 private:
  class Intake;
  friend class Intake;

  // Called by the library's accept loop (through Intake) for each new connection: takes it over.
  bool process_and_close_socket(socket_t sock) override;

  void start();
  void stopAll();
  void pollLoop();
  void workLoop();
  void answer(std::unique_ptr<Connection> connection);
  void wake();
  void closeConnection(std::unique_ptr<Connection> connection);
  // The connection's buffer holds a whole request.
  bool requestIsIn(const Connection& connection) const;

  const HttpLimits limits_;
  int wakeFd_ = -1;

  mutable std::mutex mutex_;
  std::condition_variable workReady_;
  bool running_ = false;
  std::size_t connections_ = 0;
  std::deque<std::unique_ptr<Connection>> incoming_;  // new, or back from a worker
  std::deque<std::unique_ptr<Connection>> ready_;     // a whole request is in
  std::thread poller_;
  std::vector<std::thread> workers_;
};

}  // namespace gameserver
