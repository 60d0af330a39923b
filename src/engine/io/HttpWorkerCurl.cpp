/*
 * Runs an HttpClient's GETs on one thread that drives a libcurl multi handle. Jobs travel from the
 * main thread through inbox to run(), which starts and finishes the transfers, and results come
 * back through outbox to takeResults(). The mutex guards both queues and the stop flag; the easy
 * handles and the list of active transfers belong to the worker thread alone. While that thread
 * runs, the main thread uses the multi handle only to wake it. If the handle or the thread cannot
 * be made, multi is null, available() is false, and queued failures and ready-made results still
 * get through.
 */
#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/io/Curl.h"
#include "engine/io/HttpWorker.h"
#include "engine/io/Log.h"

namespace engine {
namespace {

constexpr const char* kAllowedProtocols = "http,https";

}  // namespace

struct HttpClient::Worker::Transfers {
  using Job = HttpClient::Worker::Job;
  using Result = HttpClient::Worker::Result;

  // One running transfer; owned by the worker thread alone.
  struct Transfer {
    std::uint64_t id = 0;
    CURL* easy = nullptr;
    std::size_t limit = 0;
    bool overLimit = false;
    std::vector<std::uint8_t> body;
    // libcurl writes here through a pointer set in start(), so a Transfer must stay at one address
    // and outlive its easy handle; the unique_ptr in the active list sees to that.
    char errorBuffer[CURL_ERROR_SIZE] = {};
  };

  Transfers() : noProxy(curlNoProxyList()) {
    curlInitOnce();
    multi = curl_multi_init();
    if (multi == nullptr) {
      logWarning("http: cannot create the transfer queue; every request will fail");
      return;
    }
    try {
      // Started in the constructor's body, when the mutex, the flag and the queues declared after
      // the thread member already exist.
      thread = std::thread([this] { run(); });
    } catch (const std::system_error& e) {
      logWarning("http: cannot start the transfer thread (%s); every request will fail", e.what());
      curl_multi_cleanup(multi);
      // A null multi is the one sign of failure: available() reports it, and the destructor then
      // has no thread to join.
      multi = nullptr;
    }
  }

  ~Transfers() {
    if (multi == nullptr) return;
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    // Cuts short a poll that could otherwise sleep up to 1000 ms. The join must come before the
    // cleanup, because run() uses multi to its end.
    curl_multi_wakeup(multi);
    thread.join();
    curl_multi_cleanup(multi);
  }

  Transfers(const Transfers&) = delete;
  Transfers& operator=(const Transfers&) = delete;

  bool available() const { return multi != nullptr; }

  // Needs available() to be true, which dispatch() checks first. The job is queued before the
  // wake-up, and a wake-up sent while the thread is not polling makes its next poll return at
  // once.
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

  // Called by libcurl on the worker thread, inside curl_multi_perform, once for each piece of the
  // body.
  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // The body never exceeds the limit, so the subtraction cannot wrap. With a limit of 10 and 8
    // bytes stored, a piece of 2 fits and a piece of 3 aborts.
    if (bytes > t->limit - t->body.size()) {
      // Lets finish() name the limit as the cause instead of a general write error.
      t->overLimit = true;
      return 0;  // anything but `bytes` aborts the transfer
    }
    t->body.insert(t->body.end(), data, data + bytes);
    return bytes;
  }

  // Each path either adds the transfer to the active list or queues a failure, so no job is left
  // without a result.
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
    // libcurl copies this string, so the job need not outlive the call.
    curl_easy_setopt(e, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    // Keeps libcurl from using signals for its timeouts, which does not suit a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, job.settings.maxRedirects);
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    // Redirects have their own list, so a reply cannot lead the transfer to another scheme.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
#else
    curl_easy_setopt(e, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS,
                     static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());
    // At least 1 ms, because libcurl reads 0 as its own default here and as no limit at all for
    // the total timeout below.
    curl_easy_setopt(
        e, CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::max<long long>(1, job.settings.connectTimeout.count())));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::max<long long>(1, job.settings.totalTimeout.count())));
    // Stops early when the server announces too large a size; onBody counts the bytes when it does
    // not. The cap keeps a huge limit from turning negative in the signed type.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min<std::size_t>(
                         job.settings.maxBodyBytes, static_cast<std::size_t>(INT64_MAX))));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfers::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
      logWarning("http: GET %s failed: cannot queue the transfer", urlForLog(job.url).c_str());
      curl_easy_cleanup(e);
      finishWith(Result{job.id, false, 0, "cannot queue the transfer", {}});
      return;
    }
    active.push_back(std::move(t));
  }

  // Must run before the easy handle is cleaned up, since it reads the status and the URL from it.
  void finish(Transfer& t, CURLcode code) {
    Result r{t.id, false, 0, {}, {}};
    // Asked for on failure too, so a transfer that broke off after its status line still reports
    // the status.
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.statusCode);
    if (code == CURLE_OK) {
      r.succeeded = true;
      r.body = std::move(t.body);
    } else {
      if (t.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = httpBodyLimitError(t.limit);
      } else {
        // libcurl does not fill the buffer for every error, so the general text for the code
        // stands in when it is empty.
        r.error = t.errorBuffer[0] != '\0' ? t.errorBuffer : curl_easy_strerror(code);
      }
      char* url = nullptr;
      curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url);
      logWarning("http: GET %s failed: %s", url != nullptr ? urlForLog(url).c_str() : "?",
                 r.error.c_str());
    }
    finishWith(std::move(r));
  }

  // Called from the worker thread for transfers and from the main thread through complete(), hence
  // the lock.
  void finishWith(Result r) {
    std::lock_guard lock(mutex);
    outbox.push_back(std::move(r));
  }

  // Each round takes the new jobs, moves all transfers on without blocking, collects the finished
  // ones and then sleeps until there is work.
  void run() {
    std::vector<std::unique_ptr<Transfer>> active;
    for (;;) {
      std::deque<Job> jobs;
      {
        std::lock_guard lock(mutex);
        if (stop) break;
        // The swap keeps the lock short and lets start() run without it; start() may call
        // finishWith, which locks the same mutex.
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
        // The result is read before the handle is removed, because removal invalidates msg. The
        // Transfer is erased last, as its buffers are in libcurl's hands until the cleanup.
        finish(**it, msg->data.result);
        curl_multi_remove_handle(multi, (*it)->easy);
        curl_easy_cleanup((*it)->easy);
        active.erase(it);
      }
      // Wakes on socket activity, curl's own timers, or curl_multi_wakeup.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // After a stop, unfinished transfers are dropped without a result. Their handles must leave
    // multi before the destructor cleans it up.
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

HttpClient::Worker::Worker() : transfers(std::make_unique<Transfers>()) {}
// Destroying the Transfers joins its thread, so no transfer is running once this returns.
HttpClient::Worker::~Worker() = default;

bool HttpClient::Worker::available() const {
  return transfers->available();
}

void HttpClient::Worker::submit(Job job) {
  transfers->submit(std::move(job));
}

void HttpClient::Worker::fail(std::uint64_t id, std::string error) {
  transfers->fail(id, std::move(error));
}

void HttpClient::Worker::complete(Result result) {
  // Shares the queue with finished transfers, so takeResults() returns both in the order they were
  // queued.
  transfers->finishWith(std::move(result));
}

std::vector<HttpClient::Worker::Result> HttpClient::Worker::takeResults() {
  return transfers->takeResults();
}

}  // namespace engine
