// The books balance: long random sessions of the real game against the real game server, after
// which everything the player owns in the record files is exactly the start plus what the ledger
// says changed, and every battle in the history is paid once or still payable.
//
// A session opens with a scripted round (a spin win, a double-up, a treasure game, a purchase, a
// battle played to its prize), then taps at random in and around whatever the screen shows,
// drags, presses the back key, completes purchases from a thread of its own as the store does,
// jumps the clock (timed bonus, battle ends) forwards and now and then backwards, has the server
// fail the next few requests (404, 403, 500, or no answer before the game gives up), and ends by
// closing the window. Seeds are fixed and printed; a failing seed replays with
// TINDARELS_SOAK_SEED=N. TINDARELS_SOAK_FRAMES sets the frames per session (the suite's
// default keeps it short; a long run is the same test with a large figure).

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Advertising.h"
#include "GameServer.h"
#include "GameStore.h"
#include "ServerLog.h"
#include "app/PurchaseCompletion.h"
#include "app/SceneFlow.h"
#include "app/testing/GameHarness.h"
#include "battle/BattleMode.h"
#include "battle/MyRankingInfo.h"
#include "battle/SlotBattle.h"
#include "battle/logic/RankingStanding.h"
#include "bonus/MiniGame.h"
#include "bonus/MiniGameTreasure.h"
#include "engine/Menu.h"
#include "engine/io/Log.h"
#include "lobby/HelloWorld.h"
#include "machine/CasinoSlot.h"
#include "records/FileOperation.h"
#include "records/Ledger.h"
#include "records/Records.h"

#ifndef TINDARELS_SOAK_DEFAULT_FRAMES
#define TINDARELS_SOAK_DEFAULT_FRAMES 6000
#endif

namespace {

using records::Account;
using records::Cause;

// Longer than the game's HTTP client waits for a whole answer.
constexpr std::chrono::milliseconds kPastTheGamesTimeout{engine::HttpSettings{}.totalTimeout +
                                                         std::chrono::seconds(1)};

long envNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return (end && *end == '\0' && value > 0) ? value : fallback;
}

// The game server, in-process on a free loopback port, on the session's clock.
class LocalServer {
 public:
  explicit LocalServer(const std::string& folder) {
    gameserver::setLogEnabled(false);
    std::string error;
    store_ =
        gameserver::GameStore::open(folder + "server.db", error, [this] { return now_.load(); });
    if (!store_) {
      ADD_FAILURE() << error;
      return;
    }
    advertising_ = std::make_unique<gameserver::Advertising>(std::string{});
    server_ = std::make_unique<gameserver::GameServer>(*store_, *advertising_);
    server_->setFaultInjector([this](const std::string&) { return nextFault(); });
    const auto port = server_->bind("127.0.0.1", 0);
    if (!port) {
      ADD_FAILURE() << "the game server could not bind";
      return;
    }
    base_ = "http://127.0.0.1:" + std::to_string(*port);
    thread_ = std::thread([this] { server_->run(); });
    while (!server_->isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  const std::string& base() const { return base_; }
  void setNow(double seconds) { now_.store(static_cast<std::int64_t>(seconds)); }

  // The next `count` game requests are answered with `fault` in place of the server (stored
  // nowhere); `kind` names it in the counts.
  void injectFaults(int count, gameserver::GameServer::InjectedFault fault, std::string kind) {
    std::lock_guard lock(faultMutex_);
    faultsLeft_ = count;
    fault_ = fault;
    faultKind_ = std::move(kind);
  }
  // Faults answered so far, by kind.
  std::map<std::string, long> faultsInjected() const {
    std::lock_guard lock(faultMutex_);
    return injected_;
  }

 private:
  std::optional<gameserver::GameServer::InjectedFault> nextFault() {
    std::lock_guard lock(faultMutex_);
    if (faultsLeft_ <= 0) return std::nullopt;
    --faultsLeft_;
    ++injected_[faultKind_];
    return fault_;
  }

  std::atomic<std::int64_t> now_{1'700'000'000};
  std::unique_ptr<gameserver::GameStore> store_;
  std::unique_ptr<gameserver::Advertising> advertising_;
  std::unique_ptr<gameserver::GameServer> server_;
  std::thread thread_;
  std::string base_;
  mutable std::mutex faultMutex_;
  int faultsLeft_ = 0;
  gameserver::GameServer::InjectedFault fault_;
  std::string faultKind_;
  std::map<std::string, long> injected_;
};

std::string layerName(const engine::Node& layer) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(layer).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : typeid(layer).name();
  std::free(name);
  return out;
}

struct SessionStats {
  long frames = 0;
  long openingFrames = 0;  // of `frames`, those the scripted opening took
  long taps = 0;
  long purchases = 0;
  std::map<std::string, long> framesPerScene;
};

// One random session; returns what it did, so a failure message can say where it went.
class Session {
 public:
  Session(std::uint32_t seed, long frames, app::testing::GameHarness& game, LocalServer& server)
      : rng_(seed), frames_(frames), game_(game), server_(server) {}

  SessionStats play() {
    game_.run(app::SceneId::HelloWorld);
    playOpening();
    stats_.openingFrames = stats_.frames;
    while (stats_.frames < stats_.openingFrames + frames_) {
      const int pick = uniform(0, 999);
      if (pick < 300) {
        tapAMenuItem();
      } else if (pick < 620) {
        tapNearSomethingShown();
      } else if (pick < 800) {
        tapAnywhere();
      } else if (pick < 850) {
        drag();
      } else if (pick < 870) {
        game_.backKey();
      } else if (pick < 880) {
        purchaseFromTheStoreThread();
      } else if (pick < 895) {
        game_.clock().advance(uniform(1, 4) == 1 ? uniform(600, 15'000) : uniform(1, 120));
      } else if (pick < 900) {
        game_.clock().advance(-uniform(1, 1800));  // the clock set back, the server's with it
      } else if (pick < 910) {
        injectServerFaults();
      }
      // Mostly quick play; now and then long enough for reels, coins and count-ups to finish.
      step(uniform(1, 10) == 1 ? uniform(60, 400) : uniform(1, 25));
    }
    for (auto& t : storeThreads_) t.join();
    step(5);
    return stats_;
  }

 private:
  // ---- The opening: what random play reaches too rarely to count on, played through the
  // scenes' own buttons before the random part, so that every session has spin wins, a double-up,
  // a treasure game, a purchase and a battle closed and paid on its books.

  void playOpening() {
    purchaseFromTheStoreThread();
    auto* lobby = waitFor<HelloWorld>();
    if (!lobby) return;
    lobby->machineCellTouched(0);
    auto* machine = waitFor<CasinoSlot>();
    if (!machine) return;
    spinToAWin(*machine);
    if (machine->slotState() == machine::SlotState::ShowingWins) {
      tapAt(394, 140);  // the double button
      if (auto* cards = waitFor<MiniGame>()) {
        const engine::Node& red = *cards->guessMenu->children().at(1);
        tapAt(red.position().x + red.contentSize().width / 2,
              red.position().y + red.contentSize().height / 2);
        step(120);
        tapAt(600, 600);  // collect a right guess
        tapAt(500, 830);  // or take the wrong one's "next time"
      }
    }
    if ((machine = waitFor<CasinoSlot>())) {
      machine->menuBonusCallback();
      if (auto* treasure = waitFor<MiniGameTreasure>()) {
        for (int box = 0; box < 15 && treasure->gameStatus() == bonus::TreasureStatus::Picking;
             ++box) {
          tapAt(40.f + 127.f * static_cast<float>(box % 5) + 60.f,
                100.f + 115.f * static_cast<float>(box / 5) + 55.f);
          step(20);
        }
        step(120);
        tapAt(350, 850);  // back to the game
      }
    }
    if ((machine = waitFor<CasinoSlot>())) {
      tapAt(285, 672);  // the lobby button: the leave question
      tapAt(384, 835);  // and its yes
    }
    if ((lobby = waitFor<HelloWorld>())) lobby->menuBattleCallback();
    playABattleToItsPrize();
  }

  // Spins until a win is shown; between spins the coin box earns the credits.
  template <class Machine>
  void spinToAWin(Machine& machine) {
    for (int wait = 0; wait < 400; ++wait) {
      const machine::SlotState state = machine.slotState();
      if (state == machine::SlotState::ShowingWins) return;
      if (state == machine::SlotState::Spinning || state == machine::SlotState::Stopped ||
          machine.box.spins < 1) {
        step(10);
        continue;
      }
      machine.menuSpinCallback();
      step(1);
    }
  }

  // The first battle of the list, opened, spun, played past its time and closed; then, once its
  // standing is final, the ranking screen pays its prize.
  void playABattleToItsPrize() {
    auto* lobby = waitFor<BattleMode>();
    if (!lobby) return;
    lobby->menuSlotBattleCallback(0);
    auto* machine = waitFor<SlotBattle>();
    if (!machine) return;
    settleRequests();
    spinToAWin(*machine);
    step(60);
    game_.clock().advance(battle::ranking::kBattleSeconds);
    step(3);
    tapAt(590, 1100);  // the end-of-battle popup's close: the close goes to the server
    settleRequests();
    lobby = waitFor<BattleMode>();
    if (!lobby) return;
    using battle::ranking::kBattleSeconds, battle::ranking::kFinalAfterSeconds;
    game_.clock().advance(kFinalAfterSeconds - kBattleSeconds + 1);  // the standing is final
    lobby->menuRankingCallback();
    if (waitFor<MyRankingInfo>()) {
      settleRequests();
      step(5);
      if (auto* ranking = game_.layer<MyRankingInfo>()) ranking->menuLobbyCallback();
    }
    waitFor<HelloWorld>();
  }

  // Steps until the screen shows a T (a fade is played out); null if it never does.
  template <class T>
  T* waitFor() {
    for (int frame = 0; frame < 600; ++frame) {
      if (T* layer = game_.layer<T>(); layer && !game_.director().isFading()) return layer;
      step(1);
    }
    return nullptr;
  }

  // Steps until every request the game sent has its answer (the server runs on its own thread).
  void settleRequests() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    step(2);
    while (game_.http().pending() > 0 && std::chrono::steady_clock::now() < deadline) {
      step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    step(2);
  }

  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  void step(int frames) {
    for (int i = 0; i < frames; ++i) {
      server_.setNow(game_.clock().now());
      game_.step(1);
      ++stats_.frames;
      if (engine::Scene* scene = game_.director().runningScene()) {
        if (!scene->children().empty())
          ++stats_.framesPerScene[layerName(*scene->children().front())];
      }
    }
  }

  void tapAt(float x, float y) {
    ++stats_.taps;
    server_.setNow(game_.clock().now());
    game_.tap({std::clamp(x, 0.f, 719.f), std::clamp(y, 0.f, 1279.f)});  // steps one frame
    ++stats_.frames;
  }

  void tapAnywhere() {
    tapAt(static_cast<float>(uniform(0, 719)), static_cast<float>(uniform(0, 1279)));
  }

  // Touch areas sit on what is drawn: aim at a drawn picture's anchor, give or take its size.
  void tapNearSomethingShown() {
    const auto& draws = game_.frame().draws;
    std::vector<const engine::DrawRecord*> shown;
    for (const auto& d : draws)
      if (!d.offscreen && d.kind != engine::DrawKind::Primitive) shown.push_back(&d);
    if (shown.empty()) return tapAnywhere();
    const auto* d = shown[static_cast<std::size_t>(uniform(0, static_cast<int>(shown.size()) - 1))];
    tapAt(d->position.x + static_cast<float>(uniform(-70, 70)),
          d->position.y + static_cast<float>(uniform(-40, 40)));
  }

  // The buttons: every visible image-menu item of the running scene, tapped inside (usually) or
  // just around its edge.
  void tapAMenuItem() {
    std::vector<const engine::Node*> items;
    if (engine::Scene* scene = game_.director().runningScene()) collectMenuItems(*scene, items);
    if (items.empty()) return tapNearSomethingShown();
    const auto* item =
        items[static_cast<std::size_t>(uniform(0, static_cast<int>(items.size()) - 1))];
    const engine::Size size = item->contentSize();
    const float margin = uniform(1, 5) == 1 ? 12.f : -2.f;
    const float u = static_cast<float>(uniform(0, 1000)) / 1000.f;
    const float v = static_cast<float>(uniform(0, 1000)) / 1000.f;
    const engine::Vec2 local{-margin + u * (size.width + 2 * margin),
                             -margin + v * (size.height + 2 * margin)};
    const engine::Vec2 world = item->worldTransform().apply(local);
    tapAt(world.x, world.y);
  }

  static void collectMenuItems(const engine::Node& node, std::vector<const engine::Node*>& out) {
    for (const auto& child : node.children()) {
      if (!child->isVisibleInTree()) continue;
      if (dynamic_cast<const engine::MenuItemImage*>(child.get())) out.push_back(child.get());
      collectMenuItems(*child, out);
    }
  }

  void drag() {
    const float x = static_cast<float>(uniform(40, 680));
    float y = static_cast<float>(uniform(200, 1100));
    game_.touchDown({x, y});
    step(1);
    const int moves = uniform(2, 8);
    const float dy = static_cast<float>(uniform(-60, 60));
    for (int i = 0; i < moves; ++i) {
      y = std::clamp(y + dy, 0.f, 1279.f);
      game_.touchMove({x, y});
      step(1);
    }
    game_.touchUp({x, y});
  }

  // The next few game requests fail: refused as unknown (404) or forbidden (403), a server error
  // (500), or a server that stops answering, holding each request past the game's timeout.
  void injectServerFaults() {
    const int count = uniform(1, 6);
    switch (uniform(0, 3)) {
      case 0:
        return server_.injectFaults(count, {404, {}}, "404");
      case 1:
        return server_.injectFaults(count, {403, {}}, "403");
      case 2:
        return server_.injectFaults(count, {500, {}}, "500");
      default:
        return server_.injectFaults(count, {503, kPastTheGamesTimeout}, "no answer");
    }
  }

  void purchaseFromTheStoreThread() {
    ++stats_.purchases;
    const int pack = uniform(0, 5);
    storeThreads_.emplace_back([this, pack] { game_.host().completePurchase(pack); });
  }

  std::mt19937 rng_;
  long frames_;
  app::testing::GameHarness& game_;
  LocalServer& server_;
  SessionStats stats_;
  std::vector<std::thread> storeThreads_;
};

std::string describe(const SessionStats& s) {
  std::string out = std::to_string(s.frames) + " frames (" + std::to_string(s.openingFrames) +
                    " of the opening), " + std::to_string(s.taps) + " taps, " +
                    std::to_string(s.purchases) + " purchases; frames per scene:";
  for (const auto& [scene, frames] : s.framesPerScene)
    out += " " + scene + "=" + std::to_string(frames);
  return out;
}

class BooksBalance : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(BooksBalance, RecordFilesEqualTheStartPlusTheLedger) {
  engine::setLogToStderr(false);
  const auto seed = static_cast<std::uint32_t>(envNumber("TINDARELS_SOAK_SEED", GetParam()));
  const long frames = envNumber("TINDARELS_SOAK_FRAMES", TINDARELS_SOAK_DEFAULT_FRAMES);
  std::printf("books-balance soak: seed %u, %ld frames\n", seed, frames);
  srand48(seed);

  app::testing::GameHarnessOptions options;
  app::testing::GameHarness game(std::move(options));
  LocalServer server(game.dataDir());
  game.settings().serverUrl = server.base();
  game.settings().adServerUrl = server.base();
  // The store's completions are credited as the game credits them.
  game.host().setPurchaseListener(
      [dir = game.dataDir()](int index) { app::onPurchaseCompleted(index, dir); });

  const SessionStats stats = Session(seed, frames, game, server).play();
  SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(stats));
  std::printf("books-balance soak: seed %u: %s\n", seed, describe(stats).c_str());
  std::string faultsText;
  for (const auto& [kind, count] : server.faultsInjected())
    faultsText += " " + kind + "=" + std::to_string(count);
  std::printf("books-balance soak: seed %u server faults:%s\n", seed,
              faultsText.empty() ? " none" : faultsText.c_str());
  game.endSession();

  std::size_t skipped = 0;
  const auto entries = records::readLedgerWithRotated(game.ledger(), &skipped);
  EXPECT_EQ(skipped, 0u) << "torn or foreign ledger lines";
  if (const records::LedgerEntry* broken = records::firstChainBreak(entries)) {
    ADD_FAILURE() << "the chain breaks: " << broken->time << " " << broken->scene << " "
                  << records::nameOf(broken->cause) << " " << records::nameOf(broken->account)
                  << " " << broken->before << " " << broken->after;
  }
  std::map<std::string, int> reached;
  for (const auto& e : entries) {
    reached[std::string(records::nameOf(e.cause)) + " " +
            std::string(records::nameOf(e.account))]++;
  }
  std::string reachedText;
  for (const auto& [what, count] : reached) reachedText += " " + what + "=" + std::to_string(count);
  std::printf("books-balance soak: seed %u journaled:%s\n", seed, reachedText.c_str());
  auto totals = records::ledgerTotals(entries);

  // A first start begins from nothing: every figure on file is the ledger's sum.
  const records::FileOperation files(game.dataDir());
  records::_filetag player{};
  ASSERT_EQ(files.read(player), records::ReadResult::Read);
  EXPECT_EQ(player.gold, totals[Account::Gold]);
  EXPECT_EQ(player.coin, totals[Account::Coins]);
  EXPECT_EQ(player.spinCount, totals[Account::SpinCredits]);
  EXPECT_EQ(player.freeSpins, totals[Account::FreeSpins]);
  EXPECT_EQ(player.WinGold, totals[Account::WinGold]);
  if (::testing::Test::HasFailure()) {
    // The journal's tail is what a replay starts from.
    std::ifstream journal(game.ledger().path());
    std::vector<std::string> lines;
    for (std::string line; std::getline(journal, line);) lines.push_back(line);
    const std::size_t from = lines.size() > 120 ? lines.size() - 120 : 0;
    std::string tail;
    for (std::size_t i = from; i < lines.size(); ++i) tail += lines[i] + "\n";
    ADD_FAILURE() << "the journal's last lines:\n" << tail;
  }

  records::_Battletag battle{};
  if (files.read(battle) == records::ReadResult::Read) {
    EXPECT_EQ(battle.gold, totals[Account::BattleScore]);
    EXPECT_EQ(battle.battleCoin, totals[Account::BattleCoins]);
    EXPECT_EQ(battle.battleSpins, totals[Account::BattleSpinCredits]);
    EXPECT_EQ(battle.freeSpins, totals[Account::BattleFreeSpins]);
    EXPECT_EQ(battle.battleWinGold, totals[Account::BattleWinGold]);
  }

  // Every battle of the history is paid once or still payable: never two prize lines for one
  // battle, and a prize line only for an entry marked paid.
  std::map<std::string, int> prizeLines;
  for (const auto& e : entries)
    if (e.cause == Cause::Prize && e.account == Account::Gold) ++prizeLines[e.detail];
  int battlesClosed = 0;
  records::_rankingResult history{};
  if (files.read(history) == records::ReadResult::Read) {
    for (const auto& entry : history.Rank) {
      if (entry.uniqueID[0] == '\0') continue;
      ++battlesClosed;
      const std::string id(entry.uniqueID, strnlen(entry.uniqueID, sizeof entry.uniqueID));
      int lines = 0;
      for (const auto& [detail, count] : prizeLines)
        if (detail.find(id) != std::string::npos) lines += count;
      EXPECT_LE(lines, 1) << "battle " << id << " paid more than once";
      if (!entry.prizeTaken) {
        EXPECT_EQ(lines, 0) << "battle " << id << " paid but still payable";
      }
    }
  }

  // Books that balance say something only if money moved: the session reached every way the
  // figures change that the opening plays, each journaled.
  const auto journaled = [&](Cause cause, bool gainOnly) {
    int n = 0;
    for (const auto& e : entries)
      if (e.cause == cause && e.account == Account::Gold && (!gainOnly || e.after > e.before)) ++n;
    return n;
  };
  EXPECT_GT(journaled(Cause::Win, true), 0) << "no spin win reached the gold";
  EXPECT_GT(journaled(Cause::DoubleUp, false), 0) << "no card double-up was played";
  EXPECT_GT(journaled(Cause::Treasure, false), 0) << "no treasure game was played";
  EXPECT_GT(journaled(Cause::Purchase, true), 0) << "no purchase was credited";
  EXPECT_GT(journaled(Cause::BuyIn, false), 0) << "no battle was bought into";
  EXPECT_GT(battlesClosed, 0) << "no battle was closed into the history";
  EXPECT_GT(journaled(Cause::Prize, true), 0) << "no battle prize was paid";
}

INSTANTIATE_TEST_SUITE_P(Seeds, BooksBalance, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

}  // namespace
