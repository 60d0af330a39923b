// Game-server replies as a hostile or broken server may send them, into every reply handler of
// the game: the lobby's account reply, the battle machine's three replies and the ranking
// screen's standing. Whatever arrives, the records keep their texts terminated and their counts
// in range.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "protocol/GameReplies.h"
#include "records/Bounds.h"

namespace {

void requireWholeStanding(const records::RankingInfo& standing) {
  using fuzzing::require;
  using fuzzing::terminated;
  for (const records::RankingPlayer& row : standing.Player) {
    require(terminated(row.userID) && terminated(row.userName) && terminated(row.score),
            "standing texts are terminated");
  }
  require(terminated(standing.userID) && terminated(standing.uniqueID),
          "standing identifiers are terminated");
  require(standing.playerCount >= 0 && standing.playerCount <= records::kStandingRows,
          "playerCount never claims more rows than the record holds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quiet();
  engine::HttpResponse response;
  response.succeeded = true;
  response.statusCode = 200;
  response.body.assign(data, data + size);

  protocol::onUserInfoReply(&response);

  for (const std::int32_t status : {1, 2, 3}) {
    records::_Battletag battleInfo{};
    battleInfo.status = status;
    records::RankingInfo live{};
    protocol::onBattleReply(&response, battleInfo, live);
    fuzzing::require(fuzzing::terminated(battleInfo.uniqueID), "uniqueID is terminated");
    requireWholeStanding(live);
  }

  for (const int entry : {0, 1, 20, 21}) {
    static records::_rankingResult history{};
    protocol::onRankingReply(&response, history, entry);
    for (const records::RankingInfo& info : history.Rank) requireWholeStanding(info);
  }
  return 0;
}
