/*
 * Runs the card double-up screen on top of the CardGame rules object. A guess button reaches
 * guess, which lets the game judge the hidden card and then starts a chain of callbacks:
 * flipAction, flipAction2, AniSpawn and spriteMoveFinished. The last one tells the game that the
 * card has arrived; until then drawCount still points at the turning card. Drawing follows the
 * game's status each frame and also steps the win count-up. Touches lead to collect, tryAgain or
 * leave, and leave settles before it asks for the scene change.
 */
#include "bonus/CardGameScene.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bonus/logic/Settlement.h"
#include "engine/Action.h"
#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/io/Log.h"
#include "records/Amounts.h"

namespace bonus {
namespace {

using engine::Rect;
using engine::Vec2;

constexpr Vec2 kLowerLeft = engine::kAnchorBottomLeft;
constexpr Vec2 kLeftMiddle{0.f, 0.5f};
constexpr engine::Color3B kGold{255, 200, 0};

constexpr float kStartCollectScale = 0.8f;
constexpr float kCollectShrink = 0.1f;

// Touch areas, open intervals (x from, y from, width, height).
constexpr Rect kCollectArea{500, 550, 208, 92};     // 500..708 x 550..642
constexpr Rect kBackToGameArea{230, 810, 250, 75};  // 230..480 x 810..885
constexpr Rect kTryAgainArea{100, 790, 253, 85};    // 100..353 x 790..875

// The turning card and its way into the history.
constexpr Vec2 kTurnSpot{180, 455};
// Centre of the first history card. A card turned at kTurnSpot travels (220, -5) to get here,
// which AniSpawn holds as plain numbers, so all three change together.
constexpr Vec2 kHistoryOrigin{400, 450};
constexpr float kHistoryStepX = 45.f;
constexpr float kHistoryStepY = 75.f;
constexpr float kHistoryScale = 0.7f;
constexpr float kTurnSeconds = 0.2f;
constexpr float kMoveSeconds = 0.5f;
constexpr float kShrinkSeconds = 0.9f;

engine::Rect sourceOf(const PixelRect& r) {
  return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
          static_cast<float>(r.h)};
}

// Fills a row rightwards in steps of 45 and starts the next row 75 lower: position 0 is at (400,
// 450), the first card of the second row at (400, 375).
Vec2 historyPlace(int position) {
  return {kHistoryOrigin.x + kHistoryStepX * static_cast<float>(position % kHistoryPerRow),
          kHistoryOrigin.y - kHistoryStepY * static_cast<float>(position / kHistoryPerRow)};
}

}  // namespace

// A scene keeps only a reference to its form, and the form only a pointer to its rules, so both
// must live as long as the scene does.
const CardForm FreePlayCardForm{
    .rules = &FreePlayCardRules,
    .coinPacing = {.after = 0.03f, .restarts = false},
    .logsPlay = true,
    .stakeInBitmapFont = false,
    .stakeX = 400.f,
    .topBarScale = 1.2f,
    .winAmountX = 400.f,
    .nextTimeButton = {375, 790},
    .nextTimeArea = {385, 797, 255, 78},  // 385..640 x 797..875
    .lostHintAt = {355, 940},
    .nextTimeSound = "btndouble.mp3",
};

// The next-time area shares x 255 to 353 with kTryAgainArea. Touches there go to next time, which
// touchEndedAt tests first, so a retry in battles would need the button moved.
const CardForm BattleCardForm{
    .rules = &BattleCardRules,
    .coinPacing = {.after = 0.033f, .restarts = false},
    .logsPlay = false,
    .stakeInBitmapFont = true,
    .stakeX = 410.f,
    .topBarScale = 1.f,
    .winAmountX = 380.f,
    .nextTimeButton = {250, 790},
    .nextTimeArea = {255, 790, 263, 85},  // 255..518 x 790..875
    .lostHintAt = {365, 940},
    .nextTimeSound = "btnone.mp3",
};

// ---- Creation -------------------------------------------------------------------------------

CardGameScene::CardGameScene()
    : BonusScene("card game", FreePlayCardForm.coinPacing, nullptr), form_(FreePlayCardForm) {}

CardGameScene::CardGameScene(records::_Battletag* battle)
    : BonusScene("card game", BattleCardForm.coinPacing, battle), form_(BattleCardForm) {}

bool CardGameScene::createGame() {
  readRecords(ReadOrder::BattleFirst);
  // The stake comes from the records, so they are read first. The status, deck and count accessors
  // dereference this optional without a check, so it is filled before any later step uses them.
  game.emplace(*form_.rules, accounts().stake);

  MixCard();
  MakeCardInit(0);
  startCoinBox();
  collectScale = kStartCollectScale;
  startSea(true);
  buildGuessMenu();
  startMusic("minigame.mp3");
  return true;
}

void CardGameScene::MixCard() {
  engine::Director* director = engine::Director::current();
  // Must run before the shuffle, which draws its numbers through drawLrand48. The clock is cut to
  // a whole number; without a director the seed is 0.
  srand48(static_cast<long>(director ? director->clock().now() : 0.0));
  game->deal(bonus::MixCard(machine::drawLrand48));
}

// Paints every card face once into an off-screen picture, one cell per card, with ranks along x
// and suits along y. flipAction and drawFace later cut single faces out with faceRect, so both
// layouts must agree. The node itself stays invisible because only its texture is used. If the
// picture cannot be created, cardAtlas stays null and the game goes on without faces.
void CardGameScene::MakeCardInit(int) {
  engine::Director* director = engine::Director::current();
  cardAtlas = director ? engine::RenderTexture::create(kAtlasWidth, kAtlasHeight) : nullptr;
  if (!cardAtlas) {
    engine::logWarning("card game: no off-screen picture for the card faces");
    return;
  }
  cardAtlas->setAnchorPoint(kLowerLeft);
  cardAtlas->setPosition(500, 700);
  cardAtlas->setScale(0.4f);
  cardAtlas->setVisible(false);
  addChild(cardAtlas);

  suitSheet = director->textureCache().addImage("minigame01_trumpcard.png");
  if (!cardAtlas->begin(engine::kTransparent)) return;
  engine::Canvas& canvas = director->canvas();
  // The pieces are drawn with flipY, while flipAction and drawFace use the finished texture
  // without a flip.
  const engine::DrawOptions flipped{.flipY = true};
  const engine::DrawOptions smallFlipped{.scale = {0.6f, 0.6f}, .flipY = true};
  for (int card = 0; card < kDeckCards; ++card) {
    const float x = static_cast<float>(kCardWidth * rankOf(card));
    const float y = static_cast<float>(kCardHeight * static_cast<int>(suitOf(card)));
    const engine::Rect sign = sourceOf(suitSignRect(suitOf(card)));
    canvas.sprite("minigame01_smallcard.png", {x, y}, kLowerLeft, flipped);
    canvas.spriteRect(*suitSheet, sign, {x + 65, y + 150}, kLeftMiddle, flipped);
    canvas.spriteRect(*suitSheet, sign, {x, y + 65}, kLeftMiddle, smallFlipped);
    canvas.label("Arial", 40, rankText(card), {x + 26, y + 20}, engine::kAnchorCenter,
                 engine::kBlack, flipped);
  }
  cardAtlas->end();
}

void CardGameScene::buildGuessMenu() {
  struct Button {
    const char* normal;
    const char* pressed;
    Vec2 place;
    void (CardGameScene::*callback)(engine::Node*);
  };
  static constexpr Button kButtons[] = {
      {"minigame01_blackon.png",
       "minigame01_blackoff.png",
       {35, 140},
       &CardGameScene::menuBlackCallback},
      {"minigame01_redon.png", "minigame01_redoff.png", {35, 35}, &CardGameScene::menuRedCallback},
      {"minigame01_heartoff.png",
       "minigame01_hearton.png",
       {420, 20},
       &CardGameScene::menuHeartCallback},
      {"minigame01_crawbaroff.png",
       "minigame01_crawbaron.png",
       {500, 110},
       &CardGameScene::menuCrawnCallback},
      {"minigame01_diaoff.png",
       "minigame01_diaon.png",
       {330, 110},
       &CardGameScene::menuDiamondCallback},
      {"minigame01_spaceoff.png",
       "minigame01_spaceon.png",
       {580, 20},
       &CardGameScene::menuSpaceCallback},
  };
  std::vector<std::shared_ptr<engine::MenuItemImage>> items;
  for (const Button& b : kButtons) {
    // The menu is this layer's child: the callbacks never outlive the layer.
    auto item = engine::MenuItemImage::create(
        b.normal, b.pressed, [this, callback = b.callback](engine::MenuItemImage& sender) {
          (this->*callback)(&sender);
        });
    item->setAnchorPoint(kLowerLeft);
    item->setPosition(b.place);
    items.push_back(std::move(item));
  }
  guessMenu = engine::Menu::create(std::move(items));
  guessMenu->setPosition(0, 0);
  addChild(guessMenu, 3);
}

// ---- Guesses --------------------------------------------------------------------------------

void CardGameScene::menuBlackCallback(engine::Node*) {
  guess(Guess::Black);
}
void CardGameScene::menuRedCallback(engine::Node*) {
  guess(Guess::Red);
}
void CardGameScene::menuSpaceCallback(engine::Node*) {
  guess(Guess::Spade);
}
void CardGameScene::menuDiamondCallback(engine::Node*) {
  guess(Guess::Diamond);
}
void CardGameScene::menuHeartCallback(engine::Node*) {
  guess(Guess::Heart);
}
void CardGameScene::menuCrawnCallback(engine::Node*) {
  guess(Guess::Club);
}

void CardGameScene::guess(Guess guess) {
  const GuessOutcome outcome = game->guess(guess, machine::drawLrand48);
  if (!outcome.judged) return;
  if (outcome.turnsCard) flipAction();
  playEffect("btndouble.mp3");
}

// ---- The turned card ------------------------------------------------------------------------

void CardGameScene::flipAction() {
  // The count has not moved yet, so it indexes the card just guessed. With four cards in the
  // history, indexes 0 to 3 are on the table and index 4 turns.
  const int card = cardDeck()[static_cast<std::size_t>(drawCount())];
  // Without an atlas there is no face to turn, so the game hears of the arrival at once; otherwise
  // the card would never enter the history.
  if (!cardAtlas) {
    game->cardReachedHistory();
    return;
  }
  auto face = engine::Sprite::create(cardAtlas->texture(), sourceOf(faceRect(card)));
  face->setPosition(kTurnSpot);
  face->setVisible(false);
  addChild(face, 0, kFaceTag);

  auto back = engine::Sprite::create("minigame01_bigcard.png");
  back->setPosition(kTurnSpot);
  addChild(back, 9, kBackTag);
  // The back turns from 0 to 90 degrees, edge-on, and hides; flipAction2 then turns the face from
  // 270, edge-on again, to 360. The two halves of 0.2 seconds look like one turn.
  back->runAction(engine::sequence(engine::turn(kTurnSeconds, 0.f, 90.f), engine::hide(),
                                   engine::call([this] { flipAction2(); })));
}

void CardGameScene::flipAction2() {
  // The back has turned away for good; it is not kept hidden in the scene.
  removeChildByTag(kBackTag);
  const engine::NodePtr face = childByTag(kFaceTag);
  if (!face) return;
  face->runAction(engine::sequence(engine::show(), engine::turn(kTurnSeconds, 270.f, 360.f),
                                   engine::call([this] { AniSpawn(); })));
}

// Moves the face by a distance, not to a place: for slot 0 it ends at (180 + 220, 455 - 5) = (400,
// 450), which is historyPlace(0), and each column adds 45 and each row takes off 75. The count is
// read before the game adds this card, so n is the first free slot.
void CardGameScene::AniSpawn() {
  const engine::NodePtr face = childByTag(kFaceTag);
  if (!face) return;
  const int n = drawCount();
  const int dx = 220 + 45 * (n % kHistoryPerRow);
  const int dy = -5 - 75 * (n / kHistoryPerRow);
  // Both actions start together, but the shrink takes 0.9 seconds and the move 0.5, so the
  // callback waits for the shrink.
  face->runAction(engine::sequence(
      engine::spawn(engine::moveBy(kMoveSeconds, {static_cast<float>(dx), static_cast<float>(dy)}),
                    engine::scaleBy(kShrinkSeconds, kHistoryScale)),
      engine::callWithNode([this](engine::Node& node) { spriteMoveFinished(node); })));
  engine::logTrace("x=%d y =%d", dx, dy);
}

// Once the game has counted the card, drawMiniGame draws it in the history in place of this
// sprite. The removal comes last because it may release the node.
void CardGameScene::spriteMoveFinished(engine::Node& face) {
  game->cardReachedHistory();
  face.removeFromParent();
}

// ---- Touches --------------------------------------------------------------------------------

void CardGameScene::touchEndedAt(Vec2 p) {
  switch (gameStatus()) {
    case GameStatus::Choosing:
    case GameStatus::CountingUp:
      if (kCollectArea.containsStrict(p)) collect();
      return;
    case GameStatus::Collected:
      if (kBackToGameArea.containsStrict(p)) leave(CardExit::BackToGame);
      return;
    case GameStatus::Lost:
      if (form_.nextTimeArea.containsStrict(p)) {
        leave(CardExit::NextTime);
      } else if (form_.rules->retryForCoins && kTryAgainArea.containsStrict(p)) {
        tryAgain();
      }
      return;
  }
}

void CardGameScene::collect() {
  if (!game->collect()) return;
  collectPressed = true;
  playEffect("btndouble.mp3");
}

// Gives the game the player's coins to decide on. A refusal stops the music and leaves the screen
// through the same path as the other exits; an outcome that is neither Retried nor Refused changes
// nothing here.
void CardGameScene::tryAgain() {
  const RetryOutcome outcome = game->tryAgain(MyInfo.coin);
  if (outcome == RetryOutcome::Retried) {
    playEffect("btnone.mp3");
  } else if (outcome == RetryOutcome::Refused) {
    stopMusic();
    leave(CardExit::RetryRefused);
  }
}

void CardGameScene::settle(CardExit exit) {
  BonusScene::settle(game->settlement(exit), records::Cause::DoubleUp,
                     exit == CardExit::BackToGame ? "collected" : "lost", nullptr);
}

void CardGameScene::settleAtEnd() {
  // The game ends as the player would have ended it: a win is kept with what it has counted in
  // (and what it still had to), a loss is taken off.
  if (settled()) return;
  game->countRestIn();
  // The status is read after the rest is counted in. Only Lost takes the losing exit, so a game
  // that ends while the player is still choosing is settled as BackToGame too.
  settle(gameStatus() == GameStatus::Lost ? CardExit::NextTime : CardExit::BackToGame);
}

void CardGameScene::leave(CardExit exit) {
  // Settling comes before the scene change, because the machine that follows works from the saved
  // records.
  settle(exit);
  const char* sound = exit == CardExit::NextTime ? form_.nextTimeSound : "btnone.mp3";
  handBack(exitFade(*form_.rules, exit, MyInfo.treasureVisited != 0), sound);
  if (const records::_Battletag* battle = battleRecord()) {
    engine::log("Minigame:BattleInfo.Battle=%d", battle->Battle);
  }
}

std::string CardGameScene::commaprint(int value) {
  return records::CommaPrintSigned(value);
}

// ---- Drawing --------------------------------------------------------------------------------

void CardGameScene::drawGame(engine::Canvas& canvas) {
  switch (gameStatus()) {
    case GameStatus::Choosing:
      drawMiniGame(canvas);
      drawCoinBox(canvas);
      break;
    case GameStatus::Collected:
      drawMiniGame(canvas);
      drawCoinBox(canvas);
      drawGetWin(canvas);
      break;
    case GameStatus::Lost:
      drawMiniGame(canvas);
      drawCoinBox(canvas);
      drawBadLuck(canvas);
      break;
    case GameStatus::CountingUp:
      drawMiniGame(canvas);
      drawCoinBox(canvas);
      drawResult(canvas);
      break;
  }
  drawLogo(canvas);
  if (form_.logsPlay) engine::logTrace("game Status=%d", static_cast<int>(gameStatus()));
}

void CardGameScene::drawMiniGame(engine::Canvas& canvas) {
  canvas.sprite("main_back.png", {0, 0}, kLowerLeft);
  canvas.sprite("minigame01_back.png", {0, 0}, kLowerLeft);
  canvas.sprite("minigame_bigcard01.png", {35, 320}, kLowerLeft);

  // Shrinks the collect button by 0.1 per drawn frame, so 0.8 goes to 0.7, 0.6 and on down. The
  // first value below 0 is set to 0 and ends the shrinking, so no negative scale is drawn.
  if (collectPressed) {
    collectScale -= kCollectShrink;
    if (collectScale < 0.f) {
      collectPressed = false;
      collectScale = 0.f;
    }
  }
  canvas.sprite("getwin_up.png", {600, 600}, engine::kAnchorCenter,
                {.scale = {collectScale, collectScale}});

  const Accounts shown = accounts();
  drawTopBar(canvas, commaprint(shown.spins), commaprint(shown.coins), form_.topBarScale);
  canvas.label("Arial", 30, "  Double Chance 2x       Double Double Chance 4x", {360, 277});
  // During the count-up drawResult draws the stake itself, after its step; drawing it here as well
  // would leave the previous amount under the new one.
  if (gameStatus() != GameStatus::CountingUp) drawStake(canvas);

  for (int i = 0; i < drawCount(); ++i) {
    drawFace(canvas, cardDeck()[static_cast<std::size_t>(i)], historyPlace(i), kHistoryScale);
  }
}

void CardGameScene::drawResult(engine::Canvas& canvas) {
  // One step per drawn frame, so the count-up follows the frame rate. drawGame has already chosen
  // its branch, so a status changed by this step shows from the next frame.
  game->countUp();
  if (form_.logsPlay) engine::logTrace("windgold=%d", pendingWin());
  drawStake(canvas);
}

void CardGameScene::drawStake(engine::Canvas& canvas) {
  const std::string stake = commaprint(game->stake());
  const Vec2 at{form_.stakeX, 685};
  if (form_.stakeInBitmapFont) {
    canvas.bmLabel("arial.fnt", stake, at, kLeftMiddle, kGold, 1.2f);
  } else {
    canvas.label("Arial", 50, stake, at, kLeftMiddle, kGold);
  }
}

void CardGameScene::drawGetWin(engine::Canvas& canvas) {
  drawGetWinPopup(canvas, game->stake(), form_.winAmountX);
}

void CardGameScene::drawBadLuck(engine::Canvas& canvas) {
  canvas.sprite("minigame01_pop.png", {50, 760}, kLowerLeft);
  canvas.sprite("minigame01_badluck.png", {150, 1120}, kLowerLeft);
  canvas.sprite("minigame01_badback.png", {75, 910}, kLowerLeft);
  const bool retry = form_.rules->retryForCoins;
  if (retry) canvas.sprite("minigame01_tryagainup.png", {90, 790}, kLowerLeft);
  canvas.sprite("minigame01_ntimeup.png", form_.nextTimeButton, kLowerLeft);

  canvas.label("Arial", 30, "You have made a bad choice...", {350, 1080}, engine::kAnchorCenter,
               kGold);
  canvas.label("Arial", 30, "You lost all your corrent Win.", {350, 1040}, engine::kAnchorCenter,
               kGold);
  if (retry) {
    // The text has 40 fixed characters; with 11 for the longest 32-bit number and the terminator
    // that makes 52, which fits.
    char offer[64];
    std::snprintf(offer, sizeof offer, "Invest %d Coins to try Double Chance again",
                  game->retryCost());
    canvas.label("Arial", 28, offer, form_.lostHintAt);
  } else {
    canvas.label("Arial", 28, "Please get more Gold at the next opportunity.", form_.lostHintAt);
  }
}

void CardGameScene::drawFace(engine::Canvas& canvas, int card, Vec2 at, float scale) {
  if (!cardAtlas) return;
  canvas.spriteRect(*cardAtlas->texture(), sourceOf(faceRect(card)), at, engine::kAnchorCenter,
                    {.scale = {scale, scale}});
}

}  // namespace bonus
