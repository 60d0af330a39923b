#include "engine/io/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/io/Curl.h"
#include "engine/io/Log.h"

namespace engine {
namespace {

constexpr const char* kAllowedProtocols = "http,https";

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

std::string bodyLimitError(std::size_t limit) {
  return "reply body larger than " + std::to_string(limit) + " bytes";
}

}  // namespace

std::string urlForLog(std::string_view url) {
  static constexpr std::string_view kSecret = "key=";
  std::string out;
  out.reserve(url.size());
  std::size_t i = 0;
  while (i < url.size()) {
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

struct HttpClient::Worker {
  struct Job {
    std::uint64_t id;
    std::string url;
    HttpSettings settings;
  };

  struct Result {
    std::uint64_t id;
    bool succeeded = false;
    long statusCode = 0;
    std::string error;
    std::vector<std::uint8_t> body;
  };

  // One running transfer; owned by the worker thread alone.
  struct Transfer {
    std::uint64_t id = 0;
    CURL* easy = nullptr;
    std::size_t limit = 0;
    bool overLimit = false;
    std::vector<std::uint8_t> body;
    char errorBuffer[CURL_ERROR_SIZE] = {};
  };

  Worker() : noProxy(curlNoProxyList()) {
    curlInitOnce();
    multi = curl_multi_init();
    if (multi == nullptr) {
      logWarning("http: cannot create the transfer queue; every request will fail");
      return;
    }
    try {
      thread = std::thread([this] { run(); });
    } catch (const std::system_error& e) {
      logWarning("http: cannot start the transfer thread (%s); every request will fail", e.what());
      curl_multi_cleanup(multi);
      multi = nullptr;
    }
  }

  ~Worker() {
    if (multi == nullptr) return;
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    curl_multi_wakeup(multi);
    thread.join();
    curl_multi_cleanup(multi);
  }

  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  bool available() const { return multi != nullptr; }

  void submit(Job job) {
    {
      std::lock_guard lock(mutex);
      inbox.push_back(std::move(job));
    }
    curl_multi_wakeup(multi);
  }

  // Queues a result that needs no transfer, behind the replies already in.
  void fail(std::uint64_t id, std::string error) {
    std::lock_guard lock(mutex);
    outbox.push_back(Result{id, false, 0, std::move(error), {}});
  }

  // Nothing is allocated while no result waits: polled every frame.
  std::vector<Result> takeResults() {
    std::vector<Result> out;
    std::lock_guard lock(mutex);
    if (outbox.empty()) return out;
    out.reserve(outbox.size());
    for (Result& r : outbox) out.push_back(std::move(r));
    outbox.clear();
    return out;
  }

 private:
  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (bytes > t->limit - t->body.size()) {
      t->overLimit = true;
      return 0;  // anything but `bytes` aborts the transfer
    }
    t->body.insert(t->body.end(), data, data + bytes);
    return bytes;
  }

  void start(Job& job, std::vector<std::unique_ptr<Transfer>>& active) {
    auto t = std::make_unique<Transfer>();
    t->id = job.id;
    t->limit = job.settings.maxBodyBytes;
    t->easy = curl_easy_init();
    if (t->easy == nullptr) {
      logWarning("http: GET %s failed: cannot create a transfer", urlForLog(job.url).c_str());
      finishWith(Result{job.id, false, 0, "cannot create a transfer", {}});
      return;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, job.settings.maxRedirects);
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
#else
    curl_easy_setopt(e, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS,
                     static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(
        e, CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::max<long long>(1, job.settings.connectTimeout.count())));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::max<long long>(1, job.settings.totalTimeout.count())));
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min<std::size_t>(
                         job.settings.maxBodyBytes, static_cast<std::size_t>(INT64_MAX))));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Worker::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
      logWarning("http: GET %s failed: cannot queue the transfer", urlForLog(job.url).c_str());
      curl_easy_cleanup(e);
      finishWith(Result{job.id, false, 0, "cannot queue the transfer", {}});
      return;
    }
    active.push_back(std::move(t));
  }

  void finish(Transfer& t, CURLcode code) {
    Result r{t.id, false, 0, {}, {}};
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.statusCode);
    if (code == CURLE_OK) {
      r.succeeded = true;
      r.body = std::move(t.body);
    } else {
      if (t.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = bodyLimitError(t.limit);
      } else {
        r.error = t.errorBuffer[0] != '\0' ? t.errorBuffer : curl_easy_strerror(code);
      }
      char* url = nullptr;
      curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url);
      logWarning("http: GET %s failed: %s", url != nullptr ? urlForLog(url).c_str() : "?",
                 r.error.c_str());
    }
    finishWith(std::move(r));
  }

  void finishWith(Result r) {
    std::lock_guard lock(mutex);
    outbox.push_back(std::move(r));
  }

  void run() {
    std::vector<std::unique_ptr<Transfer>> active;
    for (;;) {
      std::deque<Job> jobs;
      {
        std::lock_guard lock(mutex);
        if (stop) break;
        jobs.swap(inbox);
      }
      for (Job& job : jobs) start(job, active);

      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = std::find_if(active.begin(), active.end(),
                               [&](const auto& t) { return t->easy == msg->easy_handle; });
        if (it == active.end()) continue;
        finish(**it, msg->data.result);
        curl_multi_remove_handle(multi, (*it)->easy);
        curl_easy_cleanup((*it)->easy);
        active.erase(it);
      }
      // Wakes on socket activity, curl's own timers, or curl_multi_wakeup.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& t : active) {
      curl_multi_remove_handle(multi, t->easy);
      curl_easy_cleanup(t->easy);
    }
  }

  const std::string noProxy;
  CURLM* multi = nullptr;
  std::thread thread;
  std::mutex mutex;
  bool stop = false;          // guarded by mutex
  std::deque<Job> inbox;      // guarded by mutex
  std::deque<Result> outbox;  // guarded by mutex
};

HttpClient::HttpClient(HttpSettings settings)
    : settings_(settings), worker_(std::make_unique<Worker>()) {}

HttpClient::~HttpClient() {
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
  requests_.emplace(id, std::move(request));
  dispatch(id, std::move(refusal));
}

void HttpClient::dispatch(std::uint64_t id, std::string refusal) {
  const std::string& url = requests_.at(id).url;
  std::string why = refusal.empty() ? refusalReason(url) : std::move(refusal);
  if (why.empty() && !worker_->available()) why = "http client unavailable";
  if (!why.empty()) {
    logWarning("http: GET %s refused: %s", urlForLog(url).c_str(), why.c_str());
    worker_->fail(id, std::move(why));
    return;
  }
  worker_->submit(Worker::Job{id, url, settings_});
}

void HttpClient::awaitBaseAddress() {
  if (base_ != Base::Known) base_ = Base::Awaited;
}

void HttpClient::setBaseAddress(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  baseAddress_ = std::move(base);
  base_ = Base::Known;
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
    if (requests_.count(id) != 0) dispatch(id, baseFailure_);
  }
}

void HttpClient::poll() {
  if (!worker_) return;
  for (Worker::Result& r : worker_->takeResults()) {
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
