#pragma once
// What every bonus-game screen is, whichever game it shows and whichever side of play it is on.
//
// A bonus screen is built on the records the machine saved just before it, plays one game on
// them, and hands back to that machine; nothing passes in memory. This base does the part that
// is the same for all four screens: creation up to the game's own steps, the frame timer (the
// coin box and the sea), the sea behind the game, the records read at creation and saved when
// the screen leaves or the game ends, the read-back of a purchase, and the change back to the
// machine. The card game and the treasure game add their table; the scene classes only name
// their side of play.
//
// The two sides of play, as data (BonusPlay) and as the record a screen plays on:
// - Free play: the player record, against its file through records::RecordSync, so a purchase
//   credited to the file meanwhile is taken in at the next frame and kept by every save, and a
//   file that could not be read is never saved over.
// - Battle: the screen's own battle record, the only one it saves. The player record is read
//   for the sound switches alone and never written; a purchase is left to the battle machine.
//
// After the change back to the machine has been made, the screen saves nothing more, takes no
// purchase in and steps no coin box: the records are the next screen's from then on, also while
// the fade runs.
//
// A game that stops without an end (killed, crashed, out of power) saves nothing, so while the
// game plays its record is kept on file at most kKeepSeconds of play behind it (retry coins, the
// counted-up stake), saved as it stands whenever play changed it.

#include <cstdint>
#include <memory>
#include <string_view>

#include "app/SceneFlow.h"
#include "coinbox/CoinBox.h"
#include "engine/Node.h"
#include "engine/Types.h"
#include "machine/CoinBoxView.h"
#include "records/Ledger.h"
#include "records/RecordSync.h"
#include "records/Records.h"

namespace engine {
class Canvas;
struct Touch;
}  // namespace engine

namespace bonus {

// What a side of play decides for both bonus games.
struct BonusPlay {
  app::SceneId returnScene;         // the machine the screen hands back to
  records::Account balanceAccount;  // what the result is paid into, in the ledger
};

inline constexpr BonusPlay FreePlay{app::SceneId::CasinoSlot, records::Account::Gold};
inline constexpr BonusPlay BattlePlay{app::SceneId::SlotBattle, records::Account::BattleScore};

// How often the coin box steps: once more than `after` seconds have gone by; `restarts`: the
// time then starts again from 0 (else the box steps every frame from then on).
struct CoinPacing {
  float after;
  bool restarts;
};

class BonusScene : public engine::Layer {
 public:
  // The frame timer and touches, then the game's own creation (createGame()).
  bool init() final;
  // The frame: a purchase taken in, the sea, then the game (drawGame()).
  void draw(engine::Canvas& canvas) final;

  // Beginning and moving only log the point; the end logs it and goes to the game.
  void onTouchBegan(const engine::Touch& touch) final;
  void onTouchMoved(const engine::Touch& touch) final;
  void onTouchEnded(const engine::Touch& touch) final;
  // The game ends: the game settles as its state stands (settleAtEnd()) and a settled result is
  // saved. Nothing once the screen has handed back.
  void applicationWillTerminate() final;

  // Composes the multiplier strip under the coin box.
  void BonusSymbolInit();
  // Every frame: the coin box at its pacing, the sea's picture every 0.25 s, and the record kept
  // on file.
  void OnTimer(float dt);

  static constexpr float kKeepSeconds = 2.f;

  records::_filetag MyInfo{};  // the player record: sound switches; in free play everything
  CoinBox box{};
  machine::MultiplierStrip multiplierStrip{};
  bool seaAdvance = false;
  int seaFrame = 0;
  float seaTick = 0.f;
  float coinTick = 0.f;

 protected:
  // The record fields the screen plays on, by side of play.
  struct Accounts {
    int& stake;             // the card game's stake: `WinGold`, or `battleWinGold`
    int& balance;           // corrected or paid into when leaving: `gold`, or the battle score
    const int& coins;       // shown top left
    const int& spins;       // shown top right
    const int& symbolType;  // the logo
    const int& betGrade;    // the treasure's prize row: `betIndex`, or `Bet`
  };
  enum class ReadOrder { BattleFirst, PlayerFirst };

  // `game` names the screen in its log lines. `battle`: the screen's own battle record, when it
  // is a battle form (the scene class owns it; only its address is kept here); null in free
  // play.
  BonusScene(const char* game, CoinPacing pacing, records::_Battletag* battle);

  const BonusPlay& play() const { return battle_ ? BattlePlay : FreePlay; }
  // The battle record of a battle form, else null.
  const records::_Battletag* battleRecord() const { return battle_; }
  Accounts accounts();

  // The game's creation, after the timer and touches; false: the screen cannot be made.
  virtual bool createGame() = 0;
  virtual void drawGame(engine::Canvas& canvas) = 0;
  virtual void touchEndedAt(engine::Vec2 point) = 0;
  // The game ending now: settle() as the player would have ended it, or not at all.
  virtual void settleAtEnd() = 0;

  // ---- Creation steps
  // Reads the side's records (a battle form in `order`; free play reads the player record).
  void readRecords(ReadOrder order);
  // The coin box laid out and the strip composed.
  void startCoinBox();
  // The sea's first picture: at random (lrand48) or the first.
  void startSea(bool random);
  void startMusic(const char* file);

  // ---- Play
  void playEffect(const char* file);
  void stopMusic();
  // Pays `amount` into the balance, once (journaled with its cause), and raises the flag the
  // machine reads when it comes back: the battle's `Battle`, or in free play `freePlayFlag`
  // when there is one. Later calls change nothing.
  void settle(std::int64_t amount, records::Cause cause, std::string_view detail,
              std::uint8_t* freePlayFlag);
  bool settled() const { return settled_; }
  // Saves the side's record and changes to its machine through a fade of `fadeSeconds`,
  // playing `sound` first. Should the change fail, the screen stays and may ask again.
  void handBack(float fadeSeconds, const char* sound);

  // ---- Drawing shared by both games
  void drawSea(engine::Canvas& canvas);
  void drawCoinBox(engine::Canvas& canvas);
  // The machine logo of the side's record.
  void drawLogo(engine::Canvas& canvas);
  // Spin credits top right and coins top left, in "arial.fnt", yellow, right-aligned.
  void drawTopBar(engine::Canvas& canvas, std::string_view spins, std::string_view coins,
                  float scale);
  // The win popup with `amount` as "$%d", centred at (`amountX`, 995).
  void drawGetWinPopup(engine::Canvas& canvas, int amount, float amountX);

 private:
  void saveRecords();
  // Saves the side's record when play changed it since it was read or last kept.
  void keepOnFile();
  void readBackPurchase();

  const char* game_ = "";
  CoinPacing pacing_{};
  records::_Battletag* battle_ = nullptr;
  records::RecordSync recordSync_{};  // free play: the player record against its file
  records::_Battletag keptBattle_{};  // a battle form's record as last read or kept
  float keepTimer_ = kKeepSeconds;
  bool settled_ = false;
  bool handedBack_ = false;
};

// A scene class: the bonus screen `Game` with the factories every scene class offers, `scene()`
// for the scene table and `create()` for the layer alone.
template <class Self, class Game>
class SceneClass : public Game {
 public:
  static std::shared_ptr<engine::Scene> scene() { return engine::createScene<Self>(); }
  static std::shared_ptr<Self> create() { return engine::create<Self>(); }

 protected:
  using Game::Game;
};

}  // namespace bonus
