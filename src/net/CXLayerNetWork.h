#pragma once
// An invisible layer that fetches data for the scene holding it and hands each reply to its
// parser. The more-games screen adds one and sends message 11, the advertising text.
//
// Requests go through the game's HTTP client, which must outlive the layer. A pending request
// keeps the layer alive, so a reply that arrives after the scene has gone is still parsed into
// the advertising texts.

#include <memory>
#include <string>
#include <string_view>

#include "engine/Node.h"
#include "engine/io/HttpClient.h"
#include "net/logic/AdvAddresses.h"

class CXLayerNetWork : public engine::Layer {
 public:
  // The one message this layer sends.
  static constexpr int kAdvertisingText = 11;

  // With the game's HTTP client and the advertising server of its settings. Null when the game
  // has installed no services or initialisation fails.
  static std::shared_ptr<CXLayerNetWork> create();
  // Null when initialisation fails.
  static std::shared_ptr<CXLayerNetWork> create(engine::HttpClient& client,
                                                const net::AdvAddresses& addresses);

  bool init() override { return Initialize(); }
  bool Initialize() { return true; }

  // Both forms send message `code`; the other arguments take no part in it.
  void OnSendMessage(int code, int first, int second);
  void OnSendMessage(int code, int value, std::string_view text);

  // Sends the request of `code`. A code without a request is logged and nothing is sent.
  void SetMessage(int code);

  // The reply body, or an empty text when there is no reply or it failed (a failure also tells
  // the player that the game needs the internet). Only a whole reply with a 2xx status counts.
  std::string GetResponseData(const engine::HttpResponse* response);

  // Reply of message 11: a non-empty body goes to the advertising parser.
  void OnGetFinishedAdvData(engine::Node* sender, const engine::HttpResponse* response);

  // The advertising parser (see net/logic/AdvData.h).
  void OnDownloadAdvData(std::string_view text);

 private:
  engine::HttpClient* client_ = nullptr;
  std::string textUrl_;
};
