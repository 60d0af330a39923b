/*
 * Keeps the caller's side of each GET in requests_ under an id and gives the Worker only the id,
 * URL and settings. send() assigns the id and settles relative URLs, dispatch() refuses the
 * request, answers it in process or submits it, and poll() matches results to requests by id.
 * Refusals and in-process replies also pass through the worker's result queue, so a callback runs
 * from poll() and not from inside send(). While the base address is awaited, held_ lists the ids
 * still to be dispatched.
 */
#include "engine/io/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "engine/io/HttpWorker.h"
#include "engine/io/Log.h"

namespace engine {
namespace {

// Empty when the URL may be sent, else why it is refused.
std::string refusalReason(std::string_view url) {
  if (url.empty()) return "empty URL";
  for (const char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return "control character in URL";
  }
  const auto sep = url.find("://");
  if (sep == std::string_view::npos) return "URL without a scheme";
  std::string scheme(url.substr(0, sep));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "http" && scheme != "https") return "scheme '" + scheme + "' not allowed";
  if (sep + 3 >= url.size()) return "URL without a host";
  return {};
}

bool isQuerySeparator(char c) {
  return c == '?' || c == '&';
}

}  // namespace

std::string urlForLog(std::string_view url) {
  static constexpr std::string_view kSecret = "key=";
  std::string out;
  out.reserve(url.size());
  std::size_t i = 0;
  while (i < url.size()) {
    // The name must directly follow '?' or '&', so "monkey=1" stays readable while "?key=abc&x=1"
    // becomes "?key=***&x=1".
    const bool pairStarts = i > 0 && isQuerySeparator(url[i - 1]);
    if (pairStarts && url.substr(i, kSecret.size()) == kSecret) {
      out.append(kSecret).append("***");
      i += kSecret.size();
      while (i < url.size() && url[i] != '&' && url[i] != '#') ++i;
      continue;
    }
    out += url[i++];
  }
  return out;
}

HttpClient::HttpClient(HttpSettings settings)
    : settings_(settings), worker_(std::make_unique<Worker>()) {}

HttpClient::~HttpClient() {
  // Set first, so that a send() made while the references below are released is dropped. The
  // worker goes next, ending its transfers before the requests are let go.
  shuttingDown_ = true;
  worker_.reset();
  // Releasing a keepAlive may destroy a scene whose destructor calls back
  // into this client; the map is moved out first so that stays harmless.
  auto dropped = std::move(requests_);
  requests_.clear();
  dropped.clear();
}

void HttpClient::send(HttpRequest request) {
  if (shuttingDown_) {
    log("http: client shutting down, GET %s dropped", urlForLog(request.url).c_str());
    return;
  }
  const std::uint64_t id = nextId_++;
  std::string refusal;
  if (!request.url.empty() && request.url.front() == '/') {
    switch (base_) {
      case Base::Known:
        request.url.insert(0, baseAddress_);
        break;
      case Base::Awaited:
        // Stored with its URL still relative; setBaseAddress adds the prefix later.
        requests_.emplace(id, std::move(request));
        held_.push_back(id);
        return;
      case Base::Abandoned:
        refusal = baseFailure_;
        break;
      case Base::None:
        refusal = "relative URL without a base address";
        break;
    }
  }
  // Stored before dispatch, which looks the URL up by id.
  requests_.emplace(id, std::move(request));
  dispatch(id, std::move(refusal));
}

// The id must be in requests_, and the entry stays there until poll() takes it out, whatever the
// outcome.
void HttpClient::dispatch(std::uint64_t id, std::string refusal) {
  const std::string& url = requests_.at(id).url;
  std::string why = refusal.empty() ? refusalReason(url) : std::move(refusal);
  if (why.empty() && !worker_->available()) why = "http client unavailable";
  if (!why.empty()) {
    logWarning("http: GET %s refused: %s", urlForLog(url).c_str(), why.c_str());
    worker_->fail(id, std::move(why));
    return;
  }
  if (inProcessAnswer_ && url.starts_with(inProcessOrigin_) &&
      (url.size() == inProcessOrigin_.size() || url[inProcessOrigin_.size()] == '/')) {
    std::string target = url.substr(inProcessOrigin_.size());
    if (target.empty()) target = "/";
    InProcessReply reply = inProcessAnswer_(target);
    Worker::Result result{id, true, reply.statusCode, {}, {}};
    // The same limit and error text as for a real transfer, so handlers see no difference.
    if (reply.body.size() > settings_.maxBodyBytes) {
      result.succeeded = false;
      result.error = httpBodyLimitError(settings_.maxBodyBytes);
      logWarning("http: GET %s failed: %s", urlForLog(url).c_str(), result.error.c_str());
    } else {
      result.body.assign(reply.body.begin(), reply.body.end());
    }
    worker_->complete(std::move(result));
    return;
  }
  worker_->submit(Worker::Job{id, url, settings_});
}

void HttpClient::serveInProcess(std::string origin,
                                std::function<InProcessReply(const std::string& target)> answer) {
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  inProcessOrigin_ = std::move(origin);
  inProcessAnswer_ = std::move(answer);
}

void HttpClient::awaitBaseAddress() {
  // An address already known is kept, and relative requests go on being sent under it.
  if (base_ != Base::Known) base_ = Base::Awaited;
}

void HttpClient::setBaseAddress(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  baseAddress_ = std::move(base);
  base_ = Base::Known;
  // held_ is emptied and base_ already Known before the first dispatch, so a relative send() made
  // by an in-process answer goes straight out.
  for (const std::uint64_t id : std::exchange(held_, {})) {
    auto it = requests_.find(id);
    if (it == requests_.end()) continue;
    it->second.url.insert(0, baseAddress_);
    dispatch(id, {});
  }
}

void HttpClient::abandonBaseAddress(std::string why) {
  base_ = Base::Abandoned;
  baseFailure_ = std::move(why);
  for (const std::uint64_t id : std::exchange(held_, {})) {
    // An empty reason still fails the request: a URL starting with '/' has no allowed scheme.
    if (requests_.count(id) != 0) dispatch(id, baseFailure_);
  }
}

void HttpClient::poll() {
  // Null only while the destructor runs, when a released keepAlive may call back in.
  if (!worker_) return;
  // The batch is taken out whole, so results queued by the callbacks wait for the next poll().
  for (Worker::Result& r : worker_->takeResults()) {
    // Removed before the callback runs, so pending() no longer counts it and the callback may add
    // requests freely.
    auto node = requests_.extract(r.id);
    if (node.empty()) continue;
    HttpRequest request = std::move(node.mapped());
    HttpResponse response;
    response.url = std::move(request.url);
    response.tag = std::move(request.tag);
    response.succeeded = r.succeeded;
    response.statusCode = r.statusCode;
    response.error = std::move(r.error);
    response.body = std::move(r.body);
    if (request.onResponse) request.onResponse(response);
    // `request` goes here, and with it the keepAlive: on this thread, after the callback.
  }
}

}  // namespace engine
