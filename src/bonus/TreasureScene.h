#pragma once
// The treasure box screen, once for both its forms (MiniGameTreasure in free play,
// MiniGameTreasureBattle in a battle).
//
// A thin layer over bonus::TreasureGame: it reads its records, fills the board from the prize row
// of the bet level, opens the touched boxes, draws the board every frame, and pays the prize and
// saves when the player leaves through the win popup. The forms differ in data (TreasureForm)
// and in the records each reads, shows and pays into.
//
// Leaving pays the prize once; should the change back to the machine fail, touching the button
// again only tries the change again.

#include <cstdint>
#include <memory>

#include "app/SceneFlow.h"
#include "bonus/logic/TreasureBoard.h"
#include "coinbox/CoinBox.h"
#include "engine/Node.h"
#include "machine/CoinBoxView.h"
#include "records/Ledger.h"
#include "records/Records.h"

namespace engine {
class Canvas;
struct Touch;
}  // namespace engine

namespace bonus {

struct TreasureForm {
  app::SceneId returnScene;
  bool logsBoard;         // the prize table, the bet grade and every box logged at creation
  bool randomSeaStart;    // else the sea starts at picture 0
  bool centredBoxValues;  // an open box's value centred on it (else from its lower left)
  bool separatedTopBar;   // the top bar's figures with thousands separators (else plain)
  records::Account balanceAccount;  // what receives the prize, in the ledger
};

extern const TreasureForm FreePlayTreasureForm;
extern const TreasureForm BattleTreasureForm;

class TreasureScene : public engine::Layer {
 public:
  // Creation, in this order: the prize table, the generator seeded with the clock, touches, the
  // frame timer, the records, the bet level, boardInit, picking, the coin box laid out,
  // BonusSymbolInit, the sea's first picture, the music.
  bool init() final;
  // The frame: the sea, the board, the coin box, the win popup once won, the logo, the top bar.
  void draw(engine::Canvas& canvas) override;

  // Beginning and moving only log the point; the end opens a box on the board, or leaves through
  // the win popup's button (strict bounds).
  void onTouchBegan(const engine::Touch& touch) override;
  void onTouchMoved(const engine::Touch& touch) override;
  void onTouchEnded(const engine::Touch& touch) override;
  // The game ends: a prize already won is paid and saved; a board still being picked keeps the
  // record as it is.
  void applicationWillTerminate() override;

  void boardInit(int level);
  void BonusSymbolInit();
  int EstimateTreasure() const { return bonus::EstimateTreasure(game.board(), game.prizes()); }
  // Every frame: the coin box (every > 0.04 s) and the sea pacing.
  void OnTimer(float dt);

  // ---- State
  TreasureStatus gameStatus() const { return game.status(); }
  int treasureWin() const { return game.treasureWin(); }
  const Board& board() const { return game.board(); }

  records::_filetag MyInfo{};  // the player record: sound switches; in free play everything
  PrizeTable prizeTable{};     // the screen's copy of WinGolds
  CoinBox box;
  machine::MultiplierStrip multiplierStrip;
  int betLevel = 0;  // the prize row in use, 0..9
  int pickColumn = 0;
  int pickRow = 0;
  bool exploding = false;
  bool seaAdvance = false;
  int seaFrame = 0;
  float seaTick = 0.f;
  float coinTick = 0.f;

 protected:
  // The record fields a form plays on.
  struct Accounts {
    int& balance;           // receives the prize
    const int& coins;       // shown top left
    const int& spins;       // shown top right
    const int& symbolType;  // the logo
    const int& betGrade;    // the prize row
    std::uint8_t&
        leftBonus;  // set to 1 when paid out (`treasureVisited`, or the battle's `Battle`)
  };

  virtual const TreasureForm& form() const = 0;
  virtual void readRecords() = 0;
  virtual Accounts accounts() = 0;
  virtual void saveRecords() = 0;
  // The explosion's frame counter, 0..7: one per screen class, kept from one visit to the next.
  virtual int& explosionFrame() = 0;

 private:
  void openBox(BoxPick pick);
  // Pays the prize into the balance, once.
  void payPrize();
  void collect();

  void drawSea(engine::Canvas& canvas);
  void drawMiniGame(engine::Canvas& canvas);
  void drawCoinBox(engine::Canvas& canvas);
  void drawGetWin(engine::Canvas& canvas);
  void drawExplosion(engine::Canvas& canvas);

  TreasureGame game;
  bool settled = false;
};

}  // namespace bonus
