/*
 * Requests the advertising text over HTTP and passes the reply on to net::OnDownloadAdvData. Both
 * OnSendMessage overloads drop everything but the message code and end in SetMessage, which sends
 * the request without waiting for a result. The response comes back through a callback to
 * OnGetFinishedAdvData, where GetResponseData reduces it to a body string, empty on failure. The
 * client and the address are set once, in create, so a layer made any other way may have no client
 * to send with.
 */
#include "net/CXLayerNetWork.h"

#include "app/Services.h"
#include "engine/MessageBox.h"
#include "engine/io/Log.h"
#include "net/logic/AdvData.h"

namespace {

constexpr const char* kRequestTag = "db response";

// The player must see why the more-games screen stays empty.
void showAlert(const char* text, const char* title) {
  engine::showMessageBox(text, title);
}

}  // namespace

std::shared_ptr<CXLayerNetWork> CXLayerNetWork::create() {
  if (!app::hasServices()) {
    engine::logWarning("CXLayerNetWork: the game's services are not installed");
    return nullptr;
  }
  app::Services& game = app::services();
  return create(game.http, net::makeAdvAddresses(game.settings.adServerUrl));
}

std::shared_ptr<CXLayerNetWork> CXLayerNetWork::create(engine::HttpClient& client,
                                                       const net::AdvAddresses& addresses) {
  auto layer = engine::create<CXLayerNetWork>();
  if (!layer) return nullptr;
  // Only the client's address is kept, so the client must outlive every send made by this layer.
  layer->client_ = &client;
  layer->textUrl_ = addresses.textUrl;
  return layer;
}

void CXLayerNetWork::OnSendMessage(int code, int /*first*/, int /*second*/) {
  SetMessage(code);
}

void CXLayerNetWork::OnSendMessage(int code, int /*value*/, std::string_view /*text*/) {
  SetMessage(code);
}

void CXLayerNetWork::SetMessage(int code) {
  if (code != kAdvertisingText) {
    engine::logWarning("CXLayerNetWork: message %d has no request; nothing sent", code);
    return;
  }
  engine::log("CXLayerNetWork::OnGetConnect: \n%s \n\n", textUrl_.c_str());
  if (client_ == nullptr) {
    engine::logWarning("CXLayerNetWork: no HTTP client; nothing sent");
    return;
  }
  engine::HttpRequest request;
  request.url = textUrl_;
  request.tag = kRequestTag;
  request.onResponse = [this](const engine::HttpResponse& response) {
    OnGetFinishedAdvData(this, &response);
  };
  // The callback above captures a bare this; this shared pointer keeps the layer alive for as long
  // as the request holds it.
  request.keepAlive = shared_from_this();
  client_->send(std::move(request));
}

std::string CXLayerNetWork::GetResponseData(const engine::HttpResponse* response) {
  if (response == nullptr) {
    engine::logWarning("CXLayerNetWork: no response");
    return {};
  }
  if (!response->tag.empty()) engine::log("%s completed", response->tag.c_str());
  engine::log("response code: %d ", static_cast<int>(response->statusCode));

  // A completed transfer is not enough: a 404 with no error text also fails here and is logged as
  // "HTTP status 404".
  const bool whole =
      response->succeeded && response->statusCode >= 200 && response->statusCode <= 299;
  if (!whole) {
    const std::string error = !response->error.empty()
                                  ? response->error
                                  : "HTTP status " + std::to_string(response->statusCode);
    engine::log("response failed");
    engine::logWarning("error buffer: %s", error.c_str());
    showAlert("You need internet to play game one.", "Alert");
    return {};
  }
  std::string body(response->body.begin(), response->body.end());
  // Escaped only when someone follows trace: the NUL bytes of the body are shown too.
  if (engine::logWanted(engine::LogLevel::Trace)) {
    engine::logTrace("Http Test, dump data:\n %s", engine::escapeForLog(body).c_str());
  }
  return body;
}

void CXLayerNetWork::OnGetFinishedAdvData(engine::Node* /*sender*/,
                                          const engine::HttpResponse* response) {
  const std::string body = GetResponseData(response);
  // Empty stands for a null response, a failed one or a success without content, and none of them
  // replaces advertising data.
  if (!body.empty()) OnDownloadAdvData(body);
}

void CXLayerNetWork::OnDownloadAdvData(std::string_view text) {
  // The net:: qualifier is required, since the bare name would find this method and recurse.
  net::OnDownloadAdvData(text);
}
