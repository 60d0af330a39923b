#pragma once
// The card double-up screen, once for both its forms (MiniGame in free play, MiniGameBattle in a
// battle).
//
// A thin layer over bonus::CardGame on a bonus screen (BonusScene): it binds the game to the stake
// in the side's record, turns the guess buttons and touches into game calls, turns and moves the
// guessed card, draws the table every frame, and settles when the player leaves. What differs
// between the forms is the side of play (which record, which machine) and CardForm.
//
// Leaving: the balance is corrected by the game's settlement once, the records are saved, and the
// scene changes to the side's machine. Should that change fail (the machine is not part of the
// build), the screen stays with the settlement already made, and touching the button again only
// tries the change again. The end of the game settles and saves the same way.

#include <memory>
#include <optional>
#include <string>

#include "bonus/BonusScene.h"
#include "bonus/logic/CardGame.h"
#include "engine/Node.h"
#include "engine/Texture.h"
#include "engine/Types.h"
#include "records/Records.h"

namespace engine {
class Canvas;
class Menu;
class RenderTexture;
}  // namespace engine

namespace bonus {

// The card game's side-of-play differences.
struct CardForm {
  const CardRules* rules;
  CoinPacing coinPacing;   // the box steps every frame once this much time has gone by
  bool logsPlay;           // "game Status=%d" each frame and "windgold=%d" each count-up step
  bool stakeInBitmapFont;  // the stake in "arial.fnt" at 1.2 (else TTF "Arial" 50)
  float stakeX;            // where the stake label starts
  float topBarScale;
  float winAmountX;  // centre of the "$%d" in the win popup
  engine::Vec2 nextTimeButton;
  engine::Rect nextTimeArea;
  engine::Vec2 lostHintAt;  // the popup's third line: the retry offer, or the battle's advice
  const char* nextTimeSound;
};

// Free play: retry for coins, the TTF stake, the count-up logged.
extern const CardForm FreePlayCardForm;
// Battle: no retry, the bitmap-font stake, tens in the count-up, back to the battle machine.
extern const CardForm BattleCardForm;

class CardGameScene : public BonusScene {
 public:
  // ---- Creation steps
  void MixCard();
  void MakeCardInit(int unused);

  // ---- The guess buttons: each judges the hidden card, then turns it into the history.
  void menuBlackCallback(engine::Node* sender);
  void menuRedCallback(engine::Node* sender);
  void menuSpaceCallback(engine::Node* sender);
  void menuDiamondCallback(engine::Node* sender);
  void menuHeartCallback(engine::Node* sender);
  void menuCrawnCallback(engine::Node* sender);
  int EstimateMiniGame() const { return game->EstimateMiniGame(); }

  // ---- The turned card: back turns away, face turns up, face moves into the history.
  void flipAction();
  void flipAction2();
  void AniSpawn();
  void spriteMoveFinished(engine::Node& face);

  // Amounts with separators; "0" for anything not above 0.
  static std::string commaprint(int value);

  // ---- State
  GameStatus gameStatus() const { return game->status(); }
  int drawCount() const { return game->drawCount(); }
  const Deck& cardDeck() const { return game->deck(); }
  int pendingWin() const { return game->pendingWin(); }
  int startWin() const { return game->startWin(); }

  std::shared_ptr<engine::RenderTexture> cardAtlas{};
  engine::TexturePtr suitSheet{};
  std::shared_ptr<engine::Menu> guessMenu{};
  float collectScale = 0.f;
  bool collectPressed = false;

  // Tags of the turning card's two sides.
  static constexpr int kFaceTag = 1;
  static constexpr int kBackTag = 9;

 protected:
  // Free play: the player record carries the stake in and the result out.
  CardGameScene();
  // Battle: `battle` (the scene class's own record) carries them; no retry.
  explicit CardGameScene(records::_Battletag* battle);

 private:
  // ---- Creation, in this order (after the frame timer and touches): the records, startWin =
  // the stake, the generator seeded with the clock and MixCard, four cards in the history,
  // MakeCardInit, choosing, the coin box laid out, BonusSymbolInit, collectScale 0.8, a random
  // sea picture, the guess menu, the music.
  bool createGame() override;
  void buildGuessMenu();

  // ---- Play
  void guess(Guess guess);
  // Collect, back to game, next time or try again, whichever the state offers (strict bounds,
  // one branch).
  void touchEndedAt(engine::Vec2 point) override;
  void collect();
  void tryAgain();
  // Corrects the balance by the game's result, once.
  void settle(CardExit exit);
  // The game ending: settled as the state stands (a win kept, counted in whole; a loss taken
  // off).
  void settleAtEnd() override;
  void leave(CardExit exit);

  // ---- Drawing: after the sea, by state the table, the coin box and the popup or the
  // count-up, then the logo.
  void drawGame(engine::Canvas& canvas) override;
  void drawMiniGame(engine::Canvas& canvas);
  void drawResult(engine::Canvas& canvas);
  void drawGetWin(engine::Canvas& canvas);
  void drawBadLuck(engine::Canvas& canvas);
  void drawStake(engine::Canvas& canvas);
  void drawFace(engine::Canvas& canvas, int card, engine::Vec2 at, float scale);

  const CardForm& form_;
  std::optional<CardGame> game{};
};

}  // namespace bonus
