/*
 * Counts answered requests and refused player keys, and writes them out as a page in Prometheus'
 * text format. Counting and rendering share the endpoint table and the refusal counter under one
 * mutex, so they may run on different threads. Connection, pool and database figures are not kept
 * here: the caller gathers them into a MetricsReading and hands them to render(), which adds them
 * after the process's own counters.
 */
#include "Metrics.h"

#include <algorithm>
#include <cstdio>

namespace gameserver {
namespace {

// Builds the page: a family's HELP and TYPE lines, then its samples.
class Page {
 public:
  // Call this before the family's samples and finish them before the next family: the text format
  // wants each family in one block.
  void family(const char* name, const char* type, const char* help) {
    text_ += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
  }
  void sample(const std::string& name, const std::string& labels, double value) {
    char number[64];
    std::snprintf(number, sizeof number, "%.9g", value);
    text_ += name;
    if (!labels.empty()) text_ += "{" + labels + "}";
    text_ += std::string(" ") + number + "\n";
  }
  // Whole numbers have their own overload because "%.9g" keeps nine significant digits: 1234567891
  // would come out as 1.23456789e+09, and a counter would seem to stand still between scrapes.
  void sample(const std::string& name, const std::string& labels, std::uint64_t value) {
    text_ += name;
    if (!labels.empty()) text_ += "{" + labels + "}";
    text_ += " " + std::to_string(value) + "\n";
  }
  // Moves the text out, so it must be the last call on a page.
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// The value goes in unescaped, so it must hold no quote, backslash or line break.
std::string label(const char* name, std::string_view value) {
  return std::string(name) + "=\"" + std::string(value) + "\"";
}

// "%g" drops trailing zeros, so a bound of 0.250 reads "0.25" and 1.0 reads "1". The text is part
// of the series' identity: another format would start new series.
std::string boundText(double bound) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", bound);
  return text;
}

}  // namespace

// A path that is not listed gets the index just past the last endpoint, which render() labels
// "other"; unknown paths therefore share one entry and cannot add series.
std::size_t ServerMetrics::indexOf(std::string_view path) {
  const auto* at = std::find(kEndpoints.begin(), kEndpoints.end(), path);
  return static_cast<std::size_t>(at - kEndpoints.begin());
}

void ServerMetrics::countRequest(std::string_view path, int status, double seconds) {
  // Finds the first bound not below the time, which needs the bounds in ascending order and makes
  // each one inclusive, as "le" means. With bounds 0.1 and 0.5, a time of 0.1 goes to the first,
  // 0.2 to the second, and 0.7 to neither: it shows only in the count.
  const auto bucket = std::lower_bound(kBuckets.begin(), kBuckets.end(), seconds);
  std::lock_guard lock(mutex_);
  Endpoint& e = endpoints_[indexOf(path)];
  ++e.byStatus[status];
  if (bucket != kBuckets.end()) ++e.buckets[static_cast<std::size_t>(bucket - kBuckets.begin())];
  ++e.count;
  e.seconds += seconds;
}

void ServerMetrics::countKeyRefusal() {
  std::lock_guard lock(mutex_);
  ++keyRefusals_;
}

std::string ServerMetrics::render(const MetricsReading& reading) const {
  Page page;
  const auto nameOf = [](std::size_t i) {
    return i < kEndpoints.size() ? kEndpoints[i] : std::string_view("other");
  };
  {
    // Held over all the process's own counters, so a histogram's buckets, sum and count describe
    // the same requests. It is released before the caller's reading is written, which needs no
    // lock.
    std::lock_guard lock(mutex_);
    page.family("tindarels_http_requests_total", "counter",
                "Requests answered, by endpoint and status.");
    for (std::size_t i = 0; i < endpoints_.size(); ++i) {
      // A status has a sample only once it has been answered, whereas the histogram below is
      // written for every endpoint, zeros included.
      for (const auto& [status, count] : endpoints_[i].byStatus) {
        page.sample("tindarels_http_requests_total",
                    label("endpoint", nameOf(i)) + "," + label("status", std::to_string(status)),
                    count);
      }
    }
    page.family("tindarels_http_request_duration_seconds", "histogram",
                "Time from a request's routing to its answer, by endpoint.");
    for (std::size_t i = 0; i < endpoints_.size(); ++i) {
      const Endpoint& e = endpoints_[i];
      const std::string endpoint = label("endpoint", nameOf(i));
      // Each request is stored in one bucket, but the format wants every bucket to include the
      // smaller ones. Stored buckets 3, 0, 2 with a count of 6 are written as 3, 3, 5, and "+Inf"
      // as 6.
      std::uint64_t cumulative = 0;
      for (std::size_t b = 0; b < kBuckets.size(); ++b) {
        cumulative += e.buckets[b];
        page.sample("tindarels_http_request_duration_seconds_bucket",
                    endpoint + "," + label("le", boundText(kBuckets[b])), cumulative);
      }
      page.sample("tindarels_http_request_duration_seconds_bucket",
                  endpoint + "," + label("le", "+Inf"), e.count);
      page.sample("tindarels_http_request_duration_seconds_sum", endpoint, e.seconds);
      page.sample("tindarels_http_request_duration_seconds_count", endpoint, e.count);
    }
    page.family("tindarels_player_key_refusals_total", "counter",
                "Requests refused (403) for a wrong or missing player key.");
    page.sample("tindarels_player_key_refusals_total", "", keyRefusals_);
  }

  page.family("tindarels_http_connections_open", "gauge",
              "Connections held: being read, idle between requests, being answered or closing.");
  // The cast picks the whole-number overload; a plain int would be ambiguous between that one and
  // the double one.
  page.sample("tindarels_http_connections_open", "",
              static_cast<std::uint64_t>(reading.connectionsOpen));
  page.family("tindarels_http_connections_buffered", "gauge",
              "Connections holding part of a request that has not all arrived.");
  page.sample("tindarels_http_connections_buffered", "",
              static_cast<std::uint64_t>(reading.connectionsBuffered));
  const FrontCounters& front = reading.front;
  page.family("tindarels_http_connections_accepted_total", "counter", "Connections accepted.");
  page.sample("tindarels_http_connections_accepted_total", "", front.connectionsAccepted);
  page.family("tindarels_http_connections_turned_away_total", "counter",
              "Connections closed at once because too many were open.");
  page.sample("tindarels_http_connections_turned_away_total", "", front.connectionsTurnedAway);
  page.family("tindarels_http_front_refusals_total", "counter",
              "Requests the front refused before a handler saw them, by status: 408 not in "
              "within the request deadline, 431 a head over its limit, 400 malformed, 413 a body "
              "over its limit, 501 a transfer coding.");
  // All five statuses are written even at zero, so their series exist before the first refusal.
  for (const auto& [status, count] :
       {std::pair{"400", front.malformed}, std::pair{"408", front.timedOut},
        std::pair{"413", front.bodyTooLarge}, std::pair{"431", front.headTooLarge},
        std::pair{"501", front.transferCoding}}) {
    page.sample("tindarels_http_front_refusals_total", label("status", status), count);
  }

  // An engine without a connection pool gives no reading, and these families are then left out.
  if (reading.pool) {
    page.family("tindarels_db_connections_in_use", "gauge",
                "Database connections of this process running a transaction.");
    page.sample("tindarels_db_connections_in_use", "",
                static_cast<std::uint64_t>(reading.pool->inUse));
    page.family("tindarels_db_requests_waiting", "gauge",
                "Requests waiting for a free database connection.");
    page.sample("tindarels_db_requests_waiting", "",
                static_cast<std::uint64_t>(reading.pool->waiting));
    page.family("tindarels_db_reconnects_total", "counter",
                "Database connections opened again after they were lost.");
    page.sample("tindarels_db_reconnects_total", "", reading.pool->reconnects);
  }

  page.family("tindarels_database_up", "gauge",
              "1 when the database answered this scrape, 0 when it could not be read.");
  page.sample("tindarels_database_up", "", std::uint64_t{reading.census ? 1u : 0u});
  // Without a census the battle and seat families are left out, since zeros would read as an empty
  // database; tindarels_database_up at 0 tells the two cases apart.
  if (reading.census) {
    page.family("tindarels_battles_open", "gauge",
                "Battles in the database opened within the last 1800 s (the same on every "
                "process of one database).");
    page.sample("tindarels_battles_open", "",
                static_cast<std::uint64_t>(reading.census->battlesOpen));
    page.family("tindarels_seats_taken", "gauge",
                "Seats taken in those battles, by real and by simulated players.");
    page.sample("tindarels_seats_taken", label("player", "real"),
                static_cast<std::uint64_t>(reading.census->realSeats));
    page.sample("tindarels_seats_taken", label("player", "simulated"),
                static_cast<std::uint64_t>(reading.census->simulatedSeats));
  }
  return page.take();
}

}  // namespace gameserver
