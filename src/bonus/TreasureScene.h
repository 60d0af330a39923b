#pragma once
// The treasure box screen, once for both its forms (MiniGameTreasure in free play,
// MiniGameTreasureBattle in a battle).
//
// A thin layer over bonus::TreasureGame on a bonus screen (BonusScene): it fills the board from
// the prize row of the side's bet level, opens the touched boxes, draws the board every frame,
// and pays the prize when the player leaves through the win popup. The forms differ in the side
// of play (which record, which machine) and in TreasureForm.
//
// Leaving pays the prize once; should the change back to the machine fail, touching the button
// again only tries the change again.

#include "bonus/BonusScene.h"
#include "bonus/logic/TreasureBoard.h"
#include "engine/Types.h"
#include "records/Records.h"

namespace engine {
class Canvas;
}  // namespace engine

namespace bonus {

// The treasure game's side-of-play differences.
struct TreasureForm {
  bool logsBoard;         // the prize table, the bet grade and every box logged at creation
  bool randomSeaStart;    // else the sea starts at picture 0
  bool centredBoxValues;  // an open box's value centred on it (else from its lower left)
  bool separatedTopBar;   // the top bar's figures with thousands separators (else plain)
};

extern const TreasureForm FreePlayTreasureForm;
extern const TreasureForm BattleTreasureForm;

class TreasureScene : public BonusScene {
 public:
  void boardInit(int level);
  int EstimateTreasure() const { return bonus::EstimateTreasure(game.board(), game.prizes()); }

  // ---- State
  TreasureStatus gameStatus() const { return game.status(); }
  int treasureWin() const { return game.treasureWin(); }
  const Board& board() const { return game.board(); }

  PrizeTable prizeTable{};  // the screen's copy of WinGolds
  int betLevel = 0;         // the prize row in use, 0..9
  int pickColumn = 0;
  int pickRow = 0;
  bool exploding = false;

 protected:
  // Free play: the player record carries the bet level in and the prize out.
  TreasureScene();
  // Battle: `battle` (the scene class's own record) carries them.
  explicit TreasureScene(records::_Battletag* battle);

 private:
  // ---- Creation, in this order (after the frame timer and touches): the prize table, the
  // generator seeded with the clock, the records, the bet level, boardInit, picking, the coin
  // box laid out, BonusSymbolInit, the sea's first picture, the music.
  bool createGame() override;

  // ---- Play: a touch opens a box on the board, or leaves through the win popup's button
  // (strict bounds).
  void touchEndedAt(engine::Vec2 point) override;
  void openBox(BoxPick pick);
  // Pays the prize into the balance, once.
  void payPrize();
  void collect();
  // The game ending: a prize already won is paid (and saved); a board still being picked keeps
  // the record as it is.
  void settleAtEnd() override;

  // ---- Drawing: after the sea, the board, the coin box, the win popup once won, the logo, the
  // top bar.
  void drawGame(engine::Canvas& canvas) override;
  void drawMiniGame(engine::Canvas& canvas);
  void drawGetWin(engine::Canvas& canvas);
  void drawExplosion(engine::Canvas& canvas);
  // The explosion's frame counter, 0..7: one per screen class, kept from one visit to the next.
  int& explosionFrame();

  const TreasureForm& form_;
  TreasureGame game{};
};

}  // namespace bonus
