#include "Bots.h"

#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <optional>
#include <random>

#include "battle/logic/BattleSetup.h"
#include "bonus/logic/TreasureBoard.h"
#include "coinbox/CoinBox.h"
#include "lobby/logic/FirstStart.h"
#include "machine/logic/Estimate.h"
#include "machine/logic/Random.h"
#include "machine/logic/Reels.h"
#include "machine/logic/SlotTables.h"

namespace gameserver {
namespace {

// std::mt19937_64's sequence is fixed by the standard; the distributions of <random> are not,
// so every draw below goes through machine::drawBelow.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : engine_(seed) {}
  long next() { return static_cast<long>(engine_() >> 2); }
  int below(int n) {
    return machine::drawBelow([this] { return next(); }, n);
  }
  int between(int low, int high) { return low + below(high - low + 1); }
  machine::Draw draw() {
    return [this] { return next(); };
  }

 private:
  std::mt19937_64 engine_;
};

// FNV-1a, 64 bits: fixed, unlike std::hash.
std::uint64_t fnv1a(std::string_view text, std::uint64_t hash = 0xcbf29ce484222325ULL) {
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// ---- who they are -----------------------------------------------------------------------------

constexpr std::array<std::string_view, 72> kFirstNames{
    "Anna",   "Marco",  "Sofia", "Kenji",  "Lukas", "Amara",  "Diego",  "Yuki",  "Elena",
    "Tomasz", "Aisha",  "Mateo", "Ingrid", "Ravi",  "Chloe",  "Omar",   "Hana",  "Felix",
    "Lucia",  "Sven",   "Mei",   "Pedro",  "Nadia", "Jonas",  "Leila",  "Hugo",  "Priya",
    "Marta",  "Kofi",   "Irene", "Dmitri", "Zoe",   "Emre",   "Carla",  "Jin",   "Noor",
    "Pavel",  "Greta",  "Tariq", "Alba",   "Minh",  "Rosa",   "Bruno",  "Ayumi", "Oskar",
    "Lina",   "Rafael", "Sanne", "Chen",   "Daria", "Malik",  "Elif",   "Joao",  "Vera",
    "Arjun",  "Maja",   "Liam",  "Noemi",  "Kai",   "Esther", "Viktor", "Ines",  "Sami",
    "Paula",  "Hiro",   "Olga",  "Luca",   "Freya", "Tomas",  "Camila", "Ivan",  "Ana"};
constexpr std::array<std::string_view, 14> kNicknames{
    "Lucky",  "Spinner", "Jackpot", "Ace",    "Goldie", "Starry", "Dice",
    "Cherry", "Royal",   "Vegas",   "Clover", "Ruby",   "Bingo",  "Tiger"};

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return out;
}

// The game's profile takes 5 to 10 characters.
constexpr std::size_t kNameMin = 5, kNameMax = 10;

std::string makeName(Generator& g) {
  const std::string first(kFirstNames[static_cast<std::size_t>(g.below(kFirstNames.size()))]);
  std::string name;
  switch (g.below(8)) {
    case 0:  // never registered: the game shows the masked ID
      return {};
    case 1:
      name = lowered(first) + std::to_string(g.between(10, 99));
      break;
    case 2:
      name = first + std::to_string(g.between(1970, 2006));
      break;
    case 3: {
      const std::string nick(kNicknames[static_cast<std::size_t>(g.below(kNicknames.size()))]);
      name = nick + first.substr(0, std::min<std::size_t>(first.size(), kNameMax - nick.size()));
      break;
    }
    case 4:
      name = first + std::to_string(g.between(1, 9)) + std::to_string(g.between(1, 9));
      break;
    default:
      name = first;
      break;
  }
  if (name.size() > kNameMax) name.resize(kNameMax);
  while (name.size() < kNameMin) name += static_cast<char>('0' + g.below(10));
  return name;
}

// ---- how they play ----------------------------------------------------------------------------

constexpr std::int64_t kPlayMs = std::int64_t{battle::kBattleSeconds} * 1000;
constexpr std::int64_t kCoinStepMs = 33;  // the coin box steps every second frame
constexpr std::int64_t kLaunchEveryMs = CoinBox::kLaunchInterval * kCoinStepMs;
constexpr std::int64_t kCoinFlightMs = 1500;  // launch to landing, about
constexpr std::int64_t kReelsMs = machine::kMovementTicks * 1000 / 60;
constexpr std::int64_t kCelebrationMs = 4000;  // a winning stop, before the next spin is taken
constexpr std::int64_t kFadeMs = 800;

// The coin box of one battle: 500 coins, one launched every 100 steps while the player holds
// 20 credits or fewer, each landing on a strip cell that pays 0, 1, 2 or 5 credits. The strip
// scrolls steadily under the coins, so the cell is taken as uniform.
class CoinFeed {
 public:
  explicit CoinFeed(Generator& g) : g_(g) {
    nextLaunchMs_ = (CoinBox::kLaunchInterval - g.below(90)) * kCoinStepMs;
  }

  // Runs the box up to `nowMs`: landings and launches in the order they happen.
  void advance(std::int64_t nowMs, int& spins) {
    constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
    for (;;) {
      const std::int64_t landAt = inFlight_.empty() ? kNever : inFlight_.front().atMs;
      const std::int64_t launchAt = coins_ >= CoinBox::kCoinsPerLaunch ? nextLaunchMs_ : kNever;
      if (std::min(landAt, launchAt) > nowMs) return;
      if (landAt <= launchAt) {
        spins += inFlight_.front().award;
        inFlight_.pop_front();
      } else if (spins <= CoinBox::kMaxSpinsForLaunch) {
        coins_ -= CoinBox::kCoinsPerLaunch;
        const int cell = g_.below(CoinBox::kStripCells);
        inFlight_.push_back(
            {nextLaunchMs_ + kCoinFlightMs, spinBonusRand[static_cast<std::size_t>(cell)]});
        nextLaunchMs_ += kLaunchEveryMs;
      } else {
        nextLaunchMs_ += kCoinStepMs;  // held until the credits come down
      }
    }
  }

  // When the next credit can arrive; nothing more once the coins are gone and have landed.
  std::optional<std::int64_t> nextArrivalMs() const {
    if (!inFlight_.empty()) return inFlight_.front().atMs;
    if (coins_ >= CoinBox::kCoinsPerLaunch) return nextLaunchMs_ + kCoinFlightMs;
    return std::nullopt;
  }

 private:
  struct Coin {
    std::int64_t atMs;
    int award;
  };
  Generator& g_;
  int coins_ = battle::kBattleCoinStock;
  std::int64_t nextLaunchMs_ = 0;
  std::deque<Coin> inFlight_;
};

}  // namespace

std::uint64_t botSeed(std::string_view uniqueId, int ordinal) {
  const std::uint64_t h = fnv1a(uniqueId);
  return fnv1a(std::to_string(ordinal), h ^ 0x5bd1e9955bd1e995ULL);
}

SimulatedPlayer simulatedPlayer(std::uint64_t seed, std::int64_t seatedAt) {
  Generator g(seed ^ 0xa0761d6478bd642fULL);
  SimulatedPlayer p;
  // Installed between a day and two years before the battle.
  const std::int64_t installedAt = seatedAt - 86'400 - g.below(2 * 365) * 86'400 - g.below(86'400);
  p.userId =
      lobby::userIdText(static_cast<long>(std::max<std::int64_t>(installedAt, 1'000'000'000)),
                        g.below(10), g.below(10));
  p.userName = makeName(g);
  return p;
}

std::int64_t treasureExpectedPrize(int betIndex) {
  static const std::array<std::int64_t, bonus::kBetLevels> kMeans = [] {
    constexpr int kGames = 4000;
    std::array<std::int64_t, bonus::kBetLevels> means{};
    Generator g(0x7265617375726573ULL);
    for (int row = 0; row < bonus::kBetLevels; ++row) {
      std::int64_t total = 0;
      for (int game = 0; game < kGames; ++game) {
        bonus::TreasureGame treasure;
        treasure.start(bonus::WinGolds[static_cast<std::size_t>(row)], g.draw());
        std::array<int, bonus::kBoxes> order{};
        for (int i = 0; i < bonus::kBoxes; ++i) order[static_cast<std::size_t>(i)] = i;
        for (int i = bonus::kBoxes - 1; i > 0; --i) {
          std::swap(order[static_cast<std::size_t>(i)],
                    order[static_cast<std::size_t>(g.below(i + 1))]);
        }
        for (const int box : order) {
          const bonus::OpenOutcome opened =
              treasure.open({box % bonus::kBoxesPerRow, box / bonus::kBoxesPerRow});
          if (opened.decided) {
            total += opened.prize;
            break;
          }
        }
      }
      means[static_cast<std::size_t>(row)] = total / kGames;
    }
    return means;
  }();
  return kMeans[static_cast<std::size_t>(std::clamp(betIndex, 0, bonus::kBetLevels - 1))];
}

SimulatedPlay::SimulatedPlay(std::uint64_t seed, int symbolType) {
  if (!machine::isMachine(symbolType)) return;  // the server opens no such battle
  Generator g(seed);
  const machine::MachineInfo& info = machine::machineInfo(symbolType);
  const machine::PayTable& pays = *info.payTable;
  const int lines = info.maxLines;  // the battle's set-up
  const int bet = machine::betPerLine(machine::BattleBetPerLineArray, battle::kBattleStartBet);
  const std::int64_t treasurePrize = treasureExpectedPrize(battle::kBattleStartBet);

  // A person: a usual pause after a stop, some keep auto-spin on through stops without a win,
  // and now and then a longer break.
  const std::int64_t pauseMs = g.between(800, 3500);
  const bool autoSpin = g.below(4) == 0;

  machine::Reels reels;
  reels.setStartPositions(g.draw());
  CoinFeed feed(g);
  int spins = 0, freeSpins = 0;
  std::int64_t score = 0;
  std::int64_t now = g.between(1500, 6000);  // the machine comes up, the player settles in
  const machine::Draw draw = g.draw();
  const auto record = [&](std::int64_t atMs, std::int64_t win) {
    if (win <= 0 || atMs > kPlayMs) return;
    score = std::min<std::int64_t>(score + win, std::numeric_limits<std::int32_t>::max());
    steps_.push_back({atMs, score});
  };

  while (now < kPlayMs) {
    feed.advance(now, spins);
    if (spins <= 0 && freeSpins <= 0) {
      const std::optional<std::int64_t> next = feed.nextArrivalMs();
      if (!next) break;  // out of coins and credits: out of play, as the machine goes
      now = std::max(now + kCoinStepMs, *next);
      continue;
    }
    if (freeSpins > 0) {
      --freeSpins;
    } else {
      --spins;
    }
    ++spins_;
    lastSpinMs_ = now;
    reels.resetTravel();
    for (int tick = 0; tick < machine::kMovementTicks; ++tick) reels.play(tick, draw);
    now += kReelsMs;
    const machine::Estimate stop = machine::estimate(reels.window(), lines, pays, bet);
    record(now, stop.total);

    if (stop.scatter >= 3) {
      freeSpins += 10;
      ++freeGames_;
      now += 1500;  // the free-game notice
    }
    if (stop.bonus >= 3 && stop.total == 0) {
      ++treasures_;
      now += kFadeMs + g.between(8000, 20000) + kFadeMs;  // opening boxes until three match
      record(now, treasurePrize);
      now += pauseMs;
    } else if (stop.total > 0) {
      now += kCelebrationMs + pauseMs / 2 + g.between(0, 2000);
    } else {
      now += autoSpin ? 0 : pauseMs + g.between(0, 1500);
    }
    if (g.below(25) == 0) now += g.between(10'000, 45'000);  // a drink, a message, a look away
  }
}

std::int64_t SimulatedPlay::scoreAfter(std::int64_t seconds) const {
  const std::int64_t ms = std::clamp<std::int64_t>(seconds, 0, kPlayMs / 1000) * 1000;
  const auto after = std::upper_bound(steps_.begin(), steps_.end(), ms,
                                      [](std::int64_t t, const Step& s) { return t < s.atMs; });
  return after == steps_.begin() ? 0 : std::prev(after)->score;
}

}  // namespace gameserver
