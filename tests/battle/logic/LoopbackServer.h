#pragma once
// An HTTP server on 127.0.0.1 at a free port, started and stopped by the test that owns it.
// It keeps every request it received, as it parsed it.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/HttpClient.h"

namespace testing_net {

struct Received {
  std::string target;  // the request target exactly as it came on the wire
  std::string path;    // decoded path
  httplib::Params params;
};

class LoopbackServer {
 public:
  LoopbackServer() {
    // One request per connection, so no idle keep-alive connection holds a server thread.
    server_.set_keep_alive_max_count(1);
    // Recorded before routing, so a request is on the list before its reply is sent.
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard lock(mutex_);
      received_.push_back({req.target, req.path, req.params});
      return httplib::Server::HandlerResponse::Unhandled;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    EXPECT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Routes are added before the first request.
  httplib::Server& http() { return server_; }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::vector<Received> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<Received> received_;
};

// Polls until `done` holds or a generous deadline passes, so a lost reply fails the test instead
// of hanging it.
inline bool pollUntil(engine::HttpClient& client, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    client.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testing_net
