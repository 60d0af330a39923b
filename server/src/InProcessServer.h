#pragma once
// The server inside a program that has no sockets and no threads for it (a web page): the same
// store, rules and endpoints as tindarels-server, answering each request on the caller's thread
// when asked. Its store is SQLite.

#include <memory>
#include <string>

#include "EmbeddedServer.h"
#include "GameServer.h"

namespace gameserver {

class Advertising;

class InProcessServer {
 public:
  // Opens the database (creating its folder); when it cannot, ready() is false and failure() says
  // why.
  explicit InProcessServer(const EmbeddedServerOptions& options);
  ~InProcessServer();
  InProcessServer(const InProcessServer&) = delete;
  InProcessServer& operator=(const InProcessServer&) = delete;

  bool ready() const { return server_ != nullptr; }
  const std::string& failure() const { return failure_; }

  // `target` is a request's path and query. A server that is not ready answers 503.
  GameServer::Answer answer(const std::string& target);

 private:
  std::string failure_;
  std::unique_ptr<GameStore> store_;
  std::unique_ptr<Advertising> advertising_;
  std::unique_ptr<GameServer> server_;
};

}  // namespace gameserver
