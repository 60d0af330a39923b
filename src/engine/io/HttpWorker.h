#pragma once
// The transfers under an HttpClient (private to it): each platform moves them its own way, the
// desktop on libcurl with a thread of its own (HttpWorkerCurl.cpp), a web page through the
// browser's fetch (WebHttpWorker.cpp). Either way every submitted job gets exactly one result,
// which takeResults() hands to the client's poll() on the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/HttpClient.h"

namespace engine {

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

  Worker();
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // False when no transfer can be made at all (every request fails).
  bool available() const;
  void submit(Job job);
  // Queues a result that needs no transfer, behind the replies already in.
  void fail(std::uint64_t id, std::string error);
  void complete(Result result);
  // Nothing is allocated while no result waits: polled every frame.
  std::vector<Result> takeResults();

  struct Transfers;  // the platform's
  std::unique_ptr<Transfers> transfers;
};

// What a reply body over the limit fails with.
inline std::string httpBodyLimitError(std::size_t limit) {
  return "reply body larger than " + std::to_string(limit) + " bytes";
}

}  // namespace engine
