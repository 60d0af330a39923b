// The HTTP transfers of a web page: the browser's fetch, one call per request, with no thread.
// Replies arrive between frames from the page's event loop and wait in the outbox for the
// client's poll(). A timeout aborts the fetch. The browser follows redirects itself (its own
// limit, http and https only) and reads the whole body before the size limit is checked.
#include <emscripten.h>

#include <cstdlib>
#include <deque>
#include <unordered_map>

#include "engine/io/HttpWorker.h"
#include "engine/io/Log.h"

namespace engine {

struct HttpClient::Worker::Transfers {
  int handle = 0;
  std::unordered_map<std::uint64_t, Job> running;
  std::deque<Result> outbox;
};

namespace {

// Live workers by handle: a fetch that ends after its client went finds none.
std::unordered_map<int, HttpClient::Worker::Transfers*>& liveWorkers() {
  static std::unordered_map<int, HttpClient::Worker::Transfers*> live;
  return live;
}

// Arrow functions do not survive EM_JS (the C preprocessor splits "=>"): plain functions here.
EM_JS(void, web_fetch, (int handle, double id, const char* url, double timeoutMs), {
  var abort = new AbortController();
  var timer = setTimeout(function() { abort.abort(); }, timeoutMs);
  function done(ok, status, bytes, error) {
    clearTimeout(timer);
    var size = bytes ? bytes.length : 0;
    var body = _malloc(Math.max(size, 1));
    if (bytes) HEAPU8.set(bytes, body);
    var text = allocateUTF8(error);
    _tindarels_http_done(handle, id, ok ? 1 : 0, status, body, size, text);
    _free(body);
    _free(text);
  }
  fetch(UTF8ToString(url), {signal : abort.signal, cache : "no-store", redirect : "follow"})
      .then(function(reply) {
        return reply.arrayBuffer().then(
            function(buffer) { done(true, reply.status, new Uint8Array(buffer), ""); },
            function(e) { done(false, reply.status, null, "reading the reply failed: " + e); });
      })
      .catch(function(e) {
        done(false, 0, null, abort.signal.aborted ? "timed out" : "fetch failed: " + e);
      });
});

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void tindarels_http_done(int handle, double id, int ok, int status,
                                                         const std::uint8_t* body, int size,
                                                         const char* error) {
  auto live = liveWorkers().find(handle);
  if (live == liveWorkers().end()) return;
  HttpClient::Worker::Transfers& t = *live->second;
  const auto key = static_cast<std::uint64_t>(id);
  auto job = t.running.find(key);
  if (job == t.running.end()) return;
  HttpClient::Worker::Result r{key, ok != 0, status, {}, {}};
  if (r.succeeded && static_cast<std::size_t>(size) > job->second.settings.maxBodyBytes) {
    r.succeeded = false;
    r.error = httpBodyLimitError(job->second.settings.maxBodyBytes);
  } else if (r.succeeded) {
    r.body.assign(body, body + size);
  } else {
    r.error = error;
  }
  if (!r.succeeded) {
    logWarning("http: GET %s failed: %s", urlForLog(job->second.url).c_str(), r.error.c_str());
  }
  t.running.erase(job);
  t.outbox.push_back(std::move(r));
}

HttpClient::Worker::Worker() : transfers(std::make_unique<Transfers>()) {
  static int nextHandle = 1;
  transfers->handle = nextHandle++;
  liveWorkers()[transfers->handle] = transfers.get();
}

HttpClient::Worker::~Worker() {
  liveWorkers().erase(transfers->handle);
}

bool HttpClient::Worker::available() const {
  return true;
}

void HttpClient::Worker::submit(Job job) {
  const double id = static_cast<double>(job.id);
  const double timeout =
      static_cast<double>(std::max<long long>(1, job.settings.totalTimeout.count()));
  const std::string url = job.url;
  transfers->running.emplace(job.id, std::move(job));
  web_fetch(transfers->handle, id, url.c_str(), timeout);
}

void HttpClient::Worker::fail(std::uint64_t id, std::string error) {
  transfers->outbox.push_back(Result{id, false, 0, std::move(error), {}});
}

void HttpClient::Worker::complete(Result result) {
  transfers->outbox.push_back(std::move(result));
}

std::vector<HttpClient::Worker::Result> HttpClient::Worker::takeResults() {
  std::vector<Result> out;
  if (transfers->outbox.empty()) return out;
  out.reserve(transfers->outbox.size());
  for (Result& r : transfers->outbox) out.push_back(std::move(r));
  transfers->outbox.clear();
  return out;
}

}  // namespace engine
