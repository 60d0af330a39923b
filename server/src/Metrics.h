#pragma once
// What one server process counts for an operator, and its page at /metrics in Prometheus' text
// exposition format (version 0.0.4).
//
// Counted here: answered requests by endpoint and status, their durations as a histogram per
// endpoint, and the requests refused for a wrong or missing player key. The endpoint is the
// path of a known endpoint or "other", so no client can make up labels, and no label or value
// ever holds a user ID or a key. What the server reads elsewhere at each scrape (connections,
// the front's refusals, the database pool, the battles in play) comes in as a MetricsReading.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "BufferedHttpServer.h"
#include "GameStore.h"

namespace gameserver {

struct MetricsReading {
  std::size_t connectionsOpen = 0;      // held: being read, idle, being answered, or closing
  std::size_t connectionsBuffered = 0;  // holding part of a request that has not all arrived
  FrontCounters front;                  // what the front accepted, answered and refused
  std::optional<PoolCounts> pool;       // PostgreSQL only
  std::optional<StoreCensus> census;    // none while the database cannot be read
};

class ServerMetrics {
 public:
  // The paths counted under their own name; every other one is "other".
  static constexpr std::array<std::string_view, 7> kEndpoints = {
      "/Tindarels/userInfo.php",    "/Tindarels/InsertScore.php",   "/Tindarels/updateScore.php",
      "/Tindarels/endGame.php",     "/Tindarels/rankingResult.php", "/xe/ad/tindarels/adv_96.txt",
      "/xe/ad/tindarels/adv_96.png"};
  // Upper bounds of the duration buckets, in seconds.
  static constexpr std::array<double, 12> kBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                      0.1,   0.25,   0.5,   1,    2.5,   5};

  void countRequest(std::string_view path, int status, double seconds);
  void countKeyRefusal();

  // The whole page.
  std::string render(const MetricsReading& reading) const;

 private:
  struct Endpoint {
    std::map<int, std::uint64_t> byStatus;
    std::array<std::uint64_t, kBuckets.size()> buckets{};  // not cumulative
    std::uint64_t count = 0;
    double seconds = 0;
  };
  static std::size_t indexOf(std::string_view path);

  mutable std::mutex mutex_;
  std::array<Endpoint, kEndpoints.size() + 1> endpoints_;  // the last: "other"
  std::uint64_t keyRefusals_ = 0;
};

}  // namespace gameserver
