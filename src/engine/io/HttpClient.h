#pragma once
// Asynchronous HTTP GET for the game's server and advertising requests.
//
// send() returns at once; the transfer runs on the client's own worker thread
// and the reply is handed back through poll(), which the main loop calls once
// per frame. Every request that was accepted by send() gets exactly one
// callback (success or failure) from a later poll(), unless the client is
// destroyed first. No call of this class waits on the network.
//
// What "succeeded" means: the transfer completed and a whole reply was read.
// It says nothing about the HTTP status; a 500 with a body is a success with
// statusCode 500, and handlers look at the status themselves. A failure
// (refused URL, no connection, timeout, body over the limit, redirect to a
// scheme other than http/https) has succeeded == false, a non-empty error
// text, and statusCode 0 unless a status line had already arrived.
//
// Threads: construct, send(), poll(), setSettings() and destroy on one thread
// (the main thread). Callbacks run on that thread, inside poll(), and the
// keepAlive of a request is released there too, right after its callback, so
// a scene held only by its request is destroyed on the main thread.
//
// Relative URLs ("/path?query") go to the client's base address. A program
// whose server is still starting awaits it: its relative requests are held,
// in the order sent, and go out once the base address is set, or fail if it
// is abandoned. Held requests count as pending.
//
// Logs show URLs with the value of every query key named "key" replaced by
// "***": such a value is a credential.
//
// Shutdown: destroying the client with requests pending drops their callbacks
// (none of them runs) and releases their keepAlive references in the
// destructor. It does not wait for a transfer to finish; at most it waits
// for a host-name lookup already under way, which the resolver cannot abandon.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

struct HttpResponse;

struct HttpRequest {
  // Starts with http:// or https://, or with '/' for a URL under the base address.
  std::string url;
  std::string tag;  // free text handed back with the reply
  // May be empty: the request is then sent and its reply dropped.
  std::function<void(const HttpResponse&)> onResponse;
  // Held by the client until onResponse has run, then released on the main
  // thread. A callback that reaches into its sender (a scene's `this`) needs
  // the sender here: the reply may come after the sender left the screen.
  std::shared_ptr<void> keepAlive = nullptr;
};

struct HttpResponse {
  std::string url;
  std::string tag;
  bool succeeded = false;
  long statusCode = 0;  // 0 when no status line arrived
  std::string error;    // empty on success
  std::vector<std::uint8_t> body;
};

// A timeout of zero or less is taken as 1 ms: no request waits forever.
struct HttpSettings {
  std::chrono::milliseconds connectTimeout{5000};
  std::chrono::milliseconds totalTimeout{15000};
  // A reply body above this size fails the request.
  std::size_t maxBodyBytes = 1024 * 1024;
  // Redirects followed before the request fails.
  long maxRedirects = 5;
};

// `url` as the log shows it: values of the query key "key" become "***".
std::string urlForLog(std::string_view url);

class HttpClient {
 public:
  explicit HttpClient(HttpSettings settings = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Queues a GET. A URL the client refuses (empty, not http/https, control
  // characters) is logged and answered with a failure on the next poll().
  void send(HttpRequest request);

  // Runs the callbacks of every reply that has arrived, in completion order.
  // Callbacks may call send(); requests sent from a callback are answered in
  // a later poll(). A callback must not destroy the client (the game's client
  // lives as long as the director).
  void poll();

  // Requests whose callback has not run yet.
  std::size_t pending() const { return requests_.size(); }

  // Relative requests from now on are held until setBaseAddress or
  // abandonBaseAddress.
  void awaitBaseAddress();
  // Scheme, host and port ("http://127.0.0.1:8080"); trailing slashes are
  // dropped. Sends the held requests under it.
  void setBaseAddress(std::string base);
  // The base address will not come: the held requests fail with `why` on the
  // next poll(), and later relative requests are refused.
  void abandonBaseAddress(std::string why);
  // Relative requests waiting for the base address.
  std::size_t held() const { return held_.size(); }

  // Requests under `origin` (scheme, host and port, as setBaseAddress takes it) are answered by
  // `answer` on the main thread, with no socket: it gets the path and query ("/a?b=1") and
  // returns the status and body, handed to the callback on a later poll() as a transfer's reply
  // would be. For a server inside the program on a platform with no sockets (a web page).
  struct InProcessReply {
    long statusCode = 0;
    std::string body;
  };
  void serveInProcess(std::string origin,
                      std::function<InProcessReply(const std::string& target)> answer);

  // Applies to requests sent afterwards.
  void setSettings(const HttpSettings& settings) { settings_ = settings; }
  const HttpSettings& settings() const { return settings_; }

  // The platform's transfers (HttpWorker.h), named here for their own files only.
  struct Worker;

 private:

  // Sends the request stored under `id`, or answers it with a failure when
  // `refusal` or its URL says it cannot go.
  void dispatch(std::uint64_t id, std::string refusal);

  HttpSettings settings_;
  std::uint64_t nextId_ = 1;
  // Main-thread side of every pending request: the worker never sees the
  // callback or the keepAlive, so neither is ever touched or freed off the
  // main thread.
  std::unordered_map<std::uint64_t, HttpRequest> requests_;
  enum class Base { None, Awaited, Known, Abandoned };
  Base base_ = Base::None;
  std::string baseAddress_;
  std::string baseFailure_;
  std::vector<std::uint64_t> held_;  // in the order sent
  std::string inProcessOrigin_;
  std::function<InProcessReply(const std::string&)> inProcessAnswer_;
  bool shuttingDown_ = false;
  std::unique_ptr<Worker> worker_;
};

}  // namespace engine
