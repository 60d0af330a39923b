#pragma once
// The load client: one simulated player after another on one kept-alive connection, each playing
// a whole battle (seat, five score reports, close, standing) against 127.0.0.1:port. It keeps
// what a check afterwards needs: every answer's time and failure, and for each seat the battle
// and the last score the server acknowledged.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace servertest {

struct LoadSeat {
  std::string userId;
  std::string battle;
  std::int64_t ackedScore = 0;  // the last score answered 200 (a seat starts at 0)
  bool closed = false;          // its close was answered 200
};

struct LoadFailure {
  std::chrono::steady_clock::time_point when;
  int status = 0;  // 0: no answer at all
  std::string path;
};

struct LoadTally {
  std::vector<double> ms;  // every request's answer time
  std::vector<LoadFailure> failures;
  std::vector<LoadSeat> seats;
  long battles = 0;  // played through to the standing
};

struct LoadPlayer {
  int port = 0;
  int client = 0;                        // makes the user IDs: 7000000000 + client * 10000 + round
  int pauseMs = 0;                       // between one player's requests
  std::int64_t endBase = 1'700'000'000;  // a round's userStartTime: endBase + round
  // Plays until `until` or until `stop` is set.
  void play(std::chrono::steady_clock::time_point until, const std::atomic<bool>& stop,
            LoadTally& tally) const {
    using Clock = std::chrono::steady_clock;
    httplib::Client http("127.0.0.1", port);
    http.set_keep_alive(true);
    http.set_read_timeout(30, 0);
    const auto going = [&] { return Clock::now() < until && !stop; };
    const auto call = [&](const std::string& path, nlohmann::json* body) {
      const auto start = Clock::now();
      const httplib::Result r = http.Get(path.c_str());
      tally.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (!r || r->status != 200) {
        tally.failures.push_back({Clock::now(), r ? r->status : 0, path});
        return false;
      }
      if (body) *body = nlohmann::json::parse(r->body, nullptr, false);
      if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      return true;
    };
    for (int round = 0; going(); ++round) {
      const std::string user = std::to_string(70'000'000'00LL + client * 10'000 + round);
      const std::string end = std::to_string(endBase + round);
      nlohmann::json seat;
      if (!call("/Tindarels/InsertScore.php?userID=" + user +
                    "&symbolType=" + std::to_string(client % 4 + 1) +
                    "&maxPlayers=5&userStartTime=" + end + "&status=1",
                &seat) ||
          !seat.is_object()) {
        continue;
      }
      tally.seats.push_back({user, seat.value("Result", "")});
      LoadSeat& mine = tally.seats.back();
      for (int update = 1; update <= 5 && going(); ++update) {
        const std::int64_t score = update * 9000;
        if (call("/Tindarels/updateScore.php?userID=" + user + "&uniqueID=" + mine.battle +
                     "&gold=" + std::to_string(score) + "&userStartTime=" + end +
                     "&userName=Load&status=2",
                 nullptr)) {
          mine.ackedScore = score;
        }
      }
      if (!going()) break;
      if (call("/Tindarels/endGame.php?userID=" + user + "&uniqueID=" + mine.battle +
                   "&gold=50000&status=3",
               nullptr)) {
        mine.ackedScore = 50000;
        mine.closed = true;
      }
      call("/Tindarels/rankingResult.php?userID=" + user + "&uniqueID=" + mine.battle + "&status=4",
           nullptr);
      ++tally.battles;
    }
  }
};

}  // namespace servertest
