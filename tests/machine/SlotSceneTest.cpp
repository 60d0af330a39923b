/*
 * Drives the machine scene from a saved record to a chosen result and reports what a frame drew
 * and played. A test picks stops with findTops, which evaluates candidate windows without a scene;
 * startSpinTo turns those stops into scripted random draws and taps the spin button, and
 * finishSpin steps until the reels rest. The harness, g_Index and the script queue are shared
 * state, so each test and each restart begins by resetting them.
 */
#include "SlotSceneTest.h"

#include <cstdlib>
#include <map>
#include <optional>

#include "ScriptedDraws.h"
#include "app/Globals.h"
#include "machine/logic/Reels.h"
#include "records/FileOperation.h"

namespace slot_test {
namespace {

using namespace machine;

// The drawn number (0-based lrand48 value) that brings each reel to rest on a top stop, found by
// playing the reels as a spin does.
const std::array<std::map<int, long>, kReels>& drawForTop() {
  // Built on the first call and kept. Where two drawn numbers bring a reel to rest on the same
  // stop, the later one overwrites the earlier; either would do, since the table only has to name
  // one number that leads there.
  static const auto table = [] {
    std::array<std::map<int, long>, kReels> forTop;
    for (long k = 0; k < 38; ++k) {
      const Draw draw = [k] { return k; };
      Reels reels;
      reels.setStartPositions(draw);
      for (int tick = 1; tick < kMovementTicks; ++tick) reels.play(tick, draw);
      for (int reel = 0; reel < kReels; ++reel) {
        forTop[static_cast<std::size_t>(reel)][reels.reelPos(reel) / kStopPixels] = k;
      }
    }
    return forTop;
  }();
  return table;
}

ReelWindow windowOf(const Tops& tops) {
  ReelPositions positions{};
  for (std::size_t reel = 0; reel < kReels; ++reel) positions[reel] = tops[reel] * kStopPixels;
  return windowAt(positions);
}

}  // namespace

records::_filetag playerRecord() {
  records::_filetag r{};
  r.gold = 100000;
  r.spinCount = 5;
  r.effectOn = 1;
  r.SymbolType = 1;
  r.lineCount = 8;
  r.betIndex = 3;
  return r;
}

machine::Estimate evaluate(const Tops& tops) {
  // The 8 lines and 10 a line must agree with lineCount and betIndex in playerRecord(), or
  // findTops would pick stops whose win differs from what the scene pays.
  return estimate(windowOf(tops), 8, BattleReturnToPlayers1, 10);
}

Tops findTops(const std::function<bool(const machine::Estimate&)>& wanted) {
  std::array<std::vector<int>, kReels> reachable;
  for (std::size_t reel = 0; reel < kReels; ++reel) {
    for (const auto& [top, k] : drawForTop()[reel]) reachable[reel].push_back(top);
  }
  // The fixed seed makes each run find the same stops. The multiplication wraps modulo 2^64, which
  // is well defined for unsigned types, and the shift uses the high bits because the low bits of
  // such a generator repeat quickly.
  unsigned long long state = 2024;
  for (int attempt = 0; attempt < 1000000; ++attempt) {
    Tops tops{};
    for (std::size_t reel = 0; reel < kReels; ++reel) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      tops[reel] = reachable[reel][(state >> 33) % reachable[reel].size()];
    }
    if (wanted(evaluate(tops))) return tops;
  }
  ADD_FAILURE() << "no resting stop has the wanted evaluation";
  // All-zero tops are only a placeholder after the failure: stop 0 is no resting stop of a reel,
  // so startSpinTo's at() would throw on it.
  return {};
}

// Destroys the old harness, so references taken from game(), enter() or slot() before this call
// must not be used after it.
void SlotSceneTest::restart() {
  harness_.reset();
  harness_.emplace();
  g_Index = 0;
  g_iInAppPurchasesDone = 0;
  scripted::clear();
}

void SlotSceneTest::SetUp() {
  harness_.emplace();
  g_Index = 0;
  seaCount = 0;
  g_iInAppPurchasesDone = 0;
  scripted::clear();
}

void SlotSceneTest::TearDown() {
  harness_.reset();
  scripted::clear();
}

void SlotSceneTest::writeRecord(const records::_filetag& record) {
  // ASSERT leaves only this function; a caller such as enter() carries on after a failed write.
  ASSERT_TRUE(records::FileOperation(game().dataDir()).saveFile(record));
}

records::_filetag SlotSceneTest::savedRecord() {
  records::_filetag record{};
  EXPECT_TRUE(records::FileOperation(game().dataDir()).readFile(record));
  return record;
}

CasinoSlot& SlotSceneTest::enter(const records::_filetag& record, int gIndex) {
  // The record and g_Index have to be in place before the scene runs, because the machine sets
  // itself up from them.
  writeRecord(record);
  g_Index = gIndex;
  EXPECT_TRUE(game().run(app::SceneId::CasinoSlot));
  game().step();
  return slot();
}

CasinoSlot& SlotSceneTest::slot() {
  CasinoSlot* layer = game().layer<CasinoSlot>();
  if (!layer) {
    ADD_FAILURE() << "the machine is not on screen";
    // The function owes its caller a reference and has no layer to refer to, so it ends the whole
    // test program.
    std::abort();
  }
  return *layer;
}

// `tops` must hold reachable stops, such as those from findTops, because at() throws for others.
// The script has to be queued before the tap, and its 400 empty entries keep the coin shower on
// ordinary draws so that the five chosen numbers fall to the reels.
void SlotSceneTest::startSpinTo(const Tops& tops) {
  // A spin draws its 100 coin-shower particles (4 draws each) first, then each reel's stop.
  std::vector<std::optional<long>> draws(400, std::nullopt);
  for (std::size_t reel = 0; reel < kReels; ++reel) {
    draws.push_back(drawForTop()[reel].at(tops[reel]));
  }
  scripted::script(std::move(draws));
  game().tap(kSpinButton);
  ASSERT_EQ(slot().slotState(), SlotState::Spinning);
}

void SlotSceneTest::finishSpin() {
  for (int frame = 0; frame < 200 && slot().slotState() == SlotState::Spinning; ++frame) {
    game().step();
  }
  ASSERT_NE(slot().slotState(), SlotState::Spinning);
  // A leftover entry would mean that the spin made fewer than the 405 scripted draws, so the reels
  // may not have received the numbers meant for them.
  ASSERT_EQ(scripted::left(), 0u);
}

void SlotSceneTest::stepUntil(machine::SlotState state, int frames) {
  for (int i = 0; i < frames && slot().slotState() != state; ++i) game().step();
  ASSERT_EQ(slot().slotState(), state);
}

std::vector<std::string> SlotSceneTest::effectsPlayed() {
  std::vector<std::string> files;
  for (const engine::SoundEvent& e : game().frame().sounds) {
    if (e.action == engine::SoundAction::PlayEffect) files.push_back(e.file);
  }
  return files;
}

std::vector<std::string> SlotSceneTest::routines() {
  // Each routine by a picture (or primitive) only it draws.
  auto routineOf = [](const engine::DrawRecord& d) -> std::string {
    const std::string& n = d.name;
    if (d.kind == engine::DrawKind::Primitive) return "paylines";
    // Text is passed over because it does not tell one routine from another.
    if (d.kind == engine::DrawKind::Text) return "";
    if (n.size() > 4 && n[0] == 'd' && n.ends_with(".jpg")) return "sea";
    if (n == "main_back.png") return "ready";
    if (n == "<render texture 575x2000>") return "spin";
    if (n == "main_point.png") return "coinbox";
    if (n.starts_with("main_leonupdownBlue")) return "leonblue";
    if (n.starts_with("main_leonupdown_")) return "leon";
    // Coin pictures have a three-character name that starts with 0, as in 005.png: 3 + 4
    // characters make the 7.
    if (n.size() == 7 && n[0] == '0' && n.ends_with(".png")) return "coins";
    if (n == "bigwin.png" || n == "superwin.png") return "badge";
    if (n == "double_up.png" || n == "double_down.png") return "double";
    if (n == "freegame01.png") return "freegame";
    if (n == "minigame01_pop.png") return "leave";
    if (n == "main_popup.png") return "popup";
    if (n == "popup_buy.png") return "shop";
    if (n == "not_eno.png") return "notenough";
    return "";
  };
  std::vector<std::string> out;
  for (const engine::DrawRecord& d : game().frame().draws) {
    // Pictures drawn into a render texture reach the screen only through the draw of that texture,
    // which is listed under its own name.
    if (d.offscreen) continue;
    const std::string routine = routineOf(d);
    // An unrecognised picture does not end a run: sea, unknown, sea still gives a single "sea".
    if (routine.empty() || (!out.empty() && out.back() == routine)) continue;
    out.push_back(routine);
  }
  return out;
}

void SlotSceneTest::screenshot(const char* name) {
  const char* dir = std::getenv("TINDARELS_SCREENSHOTS");
  if (!dir || !*dir) return;
  const std::string path = std::string(dir) + "/" + name + ".png";
  EXPECT_TRUE(game().engine().screenshot(path)) << path;
}

}  // namespace slot_test
