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
// Requests are framed here, once, and strictly: the head runs to its first empty line, every
// line ends in CRLF, a header field is a token directly followed by its colon, and a body is what
// the one valid Content-Length announces (none without one). The library is given exactly the
// bytes of that one request and never reads from the socket itself, so where the front and the
// library see a request end can never differ: a request hidden in another's body is never run.
// A request whose end cannot be told so is refused here with "Connection: close", and nothing
// after it on the connection is read as a request:
//   400  a bare LF or CR, a folded line, a field name with no colon or with white space before
//        it, a control character in a value, a Content-Length that is not all digits or is sent
//        twice;
//   413  a body over the payload limit;
//   431  a head over HttpLimits::maxHeadBytes, however its bytes arrive;
//   501  a Transfer-Encoding of any kind (the game's requests have no chunked bodies).
// Whatever of a request the library leaves unread (the rest of a head after a request line it
// refuses, a GET's body) is dropped with it, so every request on a connection gets exactly one
// answer and the next answer is the next request's.
//
// Routes, handlers, the logger and the error handler are the library's, set on this object as
// on any httplib::Server; so are the keep-alive count, the payload limit and the write timeout.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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
  // At stop, once the listener is closed: how long the requests already held are still answered
  // (each with "Connection: close"); idle connections close at once. 0: stop at once.
  std::chrono::milliseconds drainDeadline{0};
};

// Where the first request in a connection's bytes ends, read as described above. Fed the bytes
// received so far, again each time more arrive; it goes on from the last whole line it read, so a
// head that arrives a byte at a time costs no more than one that arrives whole.
class RequestFramer {
 public:
  enum class Verdict { Incomplete, Complete, Refused };
  struct Frame {
    Verdict verdict = Verdict::Incomplete;
    std::size_t skipped = 0;  // empty lines before the request line, dropped
    std::size_t size = 0;     // Complete: the request's bytes after `skipped`, head and body
    int status = 0;           // Refused: the answer's status
    const char* why = "";     // Refused: for the log
  };

  RequestFramer(std::size_t maxHeadBytes, std::size_t maxBodyBytes)
      : maxHead_(maxHeadBytes), maxBody_(maxBodyBytes) {}

  // `received` must begin with the bytes of every earlier call since reset().
  Frame frame(std::string_view received);
  // For the next request, whose bytes begin where the last Complete frame ended.
  void reset() { *this = RequestFramer(maxHead_, maxBody_); }

 private:
  Frame refuse(int status, const char* why);
  // Reads one whole field line; false when it refuses it (`frame_` says why).
  bool readField(std::string_view line);

  std::size_t maxHead_;
  std::size_t maxBody_;
  Frame frame_;
  std::size_t lineStart_ = 0;  // of the first line not yet read
  bool requestLineRead_ = false;
  bool headRead_ = false;
  bool hasLength_ = false;
  std::size_t bodyLength_ = 0;
};

// What the front has done, for the server's counters; each a total since the start.
struct FrontCounters {
  std::uint64_t connectionsAccepted = 0;
  std::uint64_t connectionsTurnedAway = 0;  // over HttpLimits::maxConnections
  std::uint64_t requestsAnswered = 0;       // by a worker
  std::uint64_t timedOut = 0;               // 408
  std::uint64_t malformed = 0;              // 400
  std::uint64_t bodyTooLarge = 0;           // 413
  std::uint64_t headTooLarge = 0;           // 431
  std::uint64_t transferCoding = 0;         // 501
};

class BufferedHttpServer : public httplib::Server {
 public:
  explicit BufferedHttpServer(HttpLimits limits = {});
  ~BufferedHttpServer() override;

  // Connections held: being read, idle between requests, being answered, or closing.
  std::size_t connectionCount() const;
  // Connections holding part of a request that has not all arrived: what slow clients hold.
  std::size_t bufferingCount() const;
  FrontCounters counters() const;

  // After binding: lets up to HttpLimits::listenBacklog connections wait to be accepted. The
  // library listens with a backlog of 5, so a burst of new connections (fifty players, or a
  // slow client's fifty) had most of theirs dropped and retried by the client a second or more
  // later.
  bool widenListenBacklog();

  // Answers one whole request given as its bytes, with no socket and no thread, as a worker
  // answers a connection's request: the bytes that would be written back. For a program with no
  // sockets (a web page) that runs the server in its own loop.
  std::string answerInMemory(std::string_view request);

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
  // Frames what the connection holds: true when a whole request is in.
  bool requestIsIn(Connection& connection);
  // Answers a refused request itself and lets the connection linger until the client has read
  // the answer; true when it did (the connection stays with the poller).
  bool refuseIfRefused(Connection& connection);

  const HttpLimits limits_;
  int wakeFd_ = -1;

  mutable std::mutex mutex_;
  std::condition_variable workReady_;
  bool running_ = false;
  std::atomic<bool> draining_{false};
  std::condition_variable drained_;  // a connection closed while draining
  std::size_t connections_ = 0;
  std::atomic<std::size_t> buffering_{0};  // as the poller last counted them
  FrontCounters counted_;
  std::deque<std::unique_ptr<Connection>> incoming_;  // new, or back from a worker
  std::deque<std::unique_ptr<Connection>> ready_;     // a whole request is in
  std::thread poller_;
  std::vector<std::thread> workers_;
};

}  // namespace gameserver
