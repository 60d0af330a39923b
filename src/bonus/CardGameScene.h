#pragma once
// The card double-up screen, once for both its forms (MiniGame in free play, MiniGameBattle in a
// battle).
//
// A thin layer over bonus::CardGame: it reads its records, binds the game to the stake in them,
// turns the guess buttons and touches into game calls, turns and moves the guessed card, draws
// the table every frame, and settles and saves when the player leaves. What differs between the
// forms is data (CardForm) plus the records each form reads, shows and saves.
//
// Leaving: the balance is corrected by the game's settlement once, the records are saved, and the
// scene changes to the form's machine. Should that change fail (the machine is not part of the
// build), the screen stays with the settlement already made, and touching the button again only
// tries the change again. The end of the game settles and saves the same way.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/SceneFlow.h"
#include "bonus/logic/CardGame.h"
#include "coinbox/CoinBox.h"
#include "engine/Node.h"
#include "engine/Texture.h"
#include "machine/CoinBoxView.h"
#include "records/Ledger.h"
#include "records/Records.h"

namespace engine {
class Canvas;
class Menu;
class RenderTexture;
struct Touch;
}  // namespace engine

namespace bonus {

struct CardForm {
  const CardRules* rules;
  app::SceneId returnScene;
  float coinStepAfter;     // the coin box steps every frame once this much time has gone by
  bool logsPlay;           // "game Status=%d" each frame and "windgold=%d" each count-up step
  bool stakeInBitmapFont;  // the stake in "arial.fnt" at 1.2 (else TTF "Arial" 50)
  float stakeX;            // where the stake label starts
  float topBarScale;
  float winAmountX;  // centre of the "$%d" in the win popup
  engine::Vec2 nextTimeButton;
  engine::Rect nextTimeArea;
  engine::Vec2 lostHintAt;  // the popup's third line: the retry offer, or the battle's advice
  const char* nextTimeSound;
  records::Account balanceAccount;  // the balance corrected when leaving, in the ledger
};

// Free play: retry for coins, the TTF stake, the count-up logged.
extern const CardForm FreePlayCardForm;
// Battle: no retry, the bitmap-font stake, tens in the count-up, back to the battle machine.
extern const CardForm BattleCardForm;

class CardGameScene : public engine::Layer {
 public:
  // Creation, in this order: the frame timer, touches, the records, startWin = the stake, the
  // generator seeded with the clock and MixCard, four cards in the history, MakeCardInit,
  // choosing, the coin box laid out, BonusSymbolInit, collectScale 0.8, a random sea picture,
  // the guess menu, the music.
  bool init() final;
  // The frame: the sea, then by state the table, the coin box and the popup or the count-up,
  // then the logo.
  void draw(engine::Canvas& canvas) override;

  // Beginning and moving only log the point; the end hits collect, back to game, next time or
  // try again, whichever the state offers (strict bounds, one branch).
  void onTouchBegan(const engine::Touch& touch) override;
  void onTouchMoved(const engine::Touch& touch) override;
  void onTouchEnded(const engine::Touch& touch) override;
  // The game ends: settled as the state stands (a win kept, counted in whole; a loss taken off)
  // and saved.
  void applicationWillTerminate() override;

  // ---- Creation steps
  void MixCard();
  void MakeCardInit(int unused);
  void BonusSymbolInit();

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

  // Every frame: the coin box and the sea pacing.
  void OnTimer(float dt);

  // Amounts with separators; "0" for anything not above 0.
  static std::string commaprint(int value);

  // ---- State
  GameStatus gameStatus() const { return game->status(); }
  int drawCount() const { return game->drawCount(); }
  const Deck& cardDeck() const { return game->deck(); }
  int pendingWin() const { return game->pendingWin(); }
  int startWin() const { return game->startWin(); }

  records::_filetag MyInfo{};  // the player record: sound switches; in free play everything
  CoinBox box;
  machine::MultiplierStrip multiplierStrip;
  std::shared_ptr<engine::RenderTexture> cardAtlas;
  engine::TexturePtr suitSheet;
  std::shared_ptr<engine::Menu> guessMenu;
  float collectScale = 0.f;
  bool collectPressed = false;
  bool seaAdvance = false;
  int seaFrame = 0;
  float seaTick = 0.f;
  float coinTick = 0.f;

  // Tags of the turning card's two sides.
  static constexpr int kFaceTag = 1;
  static constexpr int kBackTag = 9;

 protected:
  // The record fields a form plays on.
  struct Accounts {
    int& stake;               // the amount gambled
    int& balance;             // corrected when leaving
    const int& coins;         // shown top left
    const int& spins;         // shown top right
    const int& symbolType;    // the logo
    std::uint8_t* leftBonus;  // set to 1 when leaving (battle: `Battle`); null: none
  };

  virtual const CardForm& form() const = 0;
  // Reads the form's records into the scene's copies, in the form's order.
  virtual void readRecords() = 0;
  virtual Accounts accounts() = 0;
  // Writes the form's record(s) after the settlement.
  virtual void saveRecords() = 0;
  // A log line after the scene change, if the form has one.
  virtual void logLeaving() {}

 private:
  void buildGuessMenu();
  void guess(Guess guess);
  void collect();
  void tryAgain();
  // Corrects the balance by the game's result, once.
  void settle(CardExit exit);
  void leave(CardExit exit);

  void drawSea(engine::Canvas& canvas);
  void drawMiniGame(engine::Canvas& canvas);
  void drawCoinBox(engine::Canvas& canvas);
  void drawResult(engine::Canvas& canvas);
  void drawGetWin(engine::Canvas& canvas);
  void drawBadLuck(engine::Canvas& canvas);
  void drawStake(engine::Canvas& canvas);
  void drawFace(engine::Canvas& canvas, int card, engine::Vec2 at, float scale);

  std::optional<CardGame> game;
  bool settled = false;
};

}  // namespace bonus
