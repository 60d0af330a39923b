#pragma once
// Simulated opponents: the players the server seats in every free seat of a battle as it opens,
// so a battle of 2, 5 or 10 always has its field; a real player who comes within the join window
// takes one's seat.
//
// A simulated player plays the battle machine as a player of the game would: the machine's own
// reels, lines and pay table, the set-up's lines and bet grade 9, spin credits from the battle's
// 500 coins as the coin box pays them out, free spins from scatters, and a pace of a spin every
// few seconds with the pauses of a person. The treasure game pays its expected prize; the
// double-up game is left alone (a colour guess is a fair bet, worth nothing on average).
//
// Everything about one is a pure function of its seed: its name and ID, and its score after any
// number of seconds of play. So every standing asked at the same moment agrees, on any thread
// or process, and a standing after the 1200 s of play never changes. Nothing here reads a clock
// or a global generator.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gameserver {

struct BotSettings {
  bool enabled = true;
  // How long after its opening a battle takes real players, each in a free seat or, where none is
  // free, in a simulated player's (who leaves the battle). Without simulated players a battle
  // waits for real ones for kJoinWindowSeconds (GameStore.h) instead.
  std::int64_t joinSeconds = 60;
};

// The seed of the simulated player in seat `ordinal` (0-based, in seating order) of the battle
// with identifier `uniqueId`. The same for every process and build.
std::uint64_t botSeed(std::string_view uniqueId, int ordinal);

struct SimulatedPlayer {
  std::string userId;    // like a game's ID: seconds since 1970 less 1e9, then two digits
  std::string userName;  // 5 to 10 characters, as the game's profile takes them; or none
};

// Who the simulated player of `seed` is; `seatedAt` (seconds since 1970) dates its ID to some
// time before the battle.
SimulatedPlayer simulatedPlayer(std::uint64_t seed, std::int64_t seatedAt);

// One simulated player's whole battle on machine `symbolType` (1..4; another value plays
// nothing).
class SimulatedPlay {
 public:
  SimulatedPlay(std::uint64_t seed, int symbolType);

  // The battle score after `seconds` of play: 0 before the first win, the final score from the
  // end of play (1200 s) on. Never negative, never above the game's int32 range.
  std::int64_t scoreAfter(std::int64_t seconds) const;

  // What the play was made of, for checks that it looks like real play.
  int spins() const { return spins_; }
  int freeGames() const { return freeGames_; }      // times three scatters came up
  int treasureGames() const { return treasures_; }  // times the treasure game was played
  std::int64_t lastSpinMs() const { return lastSpinMs_; }

 private:
  struct Step {
    std::int64_t atMs;   // play time at which the score became `score`
    std::int64_t score;  // the running score from then on
  };
  std::vector<Step> steps_;
  int spins_ = 0;
  int freeGames_ = 0;
  int treasures_ = 0;
  std::int64_t lastSpinMs_ = 0;
};

// The mean prize of the treasure game at bet grade `betIndex` (0..9, brought into range), as
// played by opening boxes at random until three match. Computed once from the game's own board.
std::int64_t treasureExpectedPrize(int betIndex);

}  // namespace gameserver
