/*
 * Draws the machine screens' popups at fixed places and looks up the return to player that the
 * longer drawPayTable adds to the help page. That overload draws the plain pay table first, then
 * asks returnToPlayerPerMille for a figure and formats it with returnToPlayerText. Nothing here
 * keeps state or handles touches.
 */
#include "machine/MachinePopups.h"

#include <cstdio>

#include "engine/Canvas.h"
#include "machine/logic/ReturnToPlayer.h"
#include "machine/logic/SlotTables.h"

namespace machine {

namespace {
constexpr engine::Vec2 kLowerLeft = engine::kAnchorBottomLeft;
}  // namespace

void drawLobbyReturn(engine::Canvas& canvas) {
  canvas.sprite("minigame01_pop.png", {50, 760}, kLowerLeft);
  canvas.sprite("minigame01_badback.png", {75, 910}, kLowerLeft);
  canvas.sprite("popup_closedown.png", {620, 1150}, kLowerLeft);
  canvas.sprite("minigame01_ntimeup.png", {250, 790}, kLowerLeft);
  constexpr engine::Color3B kWarning{255, 200, 0};
  canvas.bmLabel("yang.fnt", "You are playing in the current game.", {350, 1080},
                 engine::kAnchorCenter, kWarning);
  canvas.bmLabel("yang.fnt", "Coins of the game are all lost.", {350, 1040}, engine::kAnchorCenter,
                 kWarning);
  canvas.bmLabel("yang.fnt", "Do you want to exit the game?", {365, 940}, engine::kAnchorCenter,
                 engine::kWhite);
}

void drawPayTable(engine::Canvas& canvas, const MachineInfo& machine, int page) {
  canvas.sprite("main_popup.png", {0, 730}, kLowerLeft);
  // The page shares the panel's corner, so it has to be drawn after the panel to lie on top of it.
  canvas.sprite(payTablePage(machine, page), {0, 730}, kLowerLeft);
  canvas.label("Arial", 20, "Touch Screen to Scroll.", {510, 755}, {0.f, 0.5f}, {255, 128, 64});
}

void drawPayTable(engine::Canvas& canvas, const MachineInfo& machine, int page, int lines,
                  int betIndex) {
  drawPayTable(canvas, machine, page);
  if (payTablePage(machine, page) != kHelpPage) return;
  if (const std::optional<int> perMille = returnToPlayerPerMille(machine, lines, betIndex)) {
    canvas.label("Arial", 22, returnToPlayerText(*perMille), {40, 790}, {0.f, 0.5f},
                 {255, 216, 74});
  }
}

// The lookup below uses one index for both tables, so they must have the same length and list the
// machines in the same order.
static_assert(ReturnPerMille.size() == Machines.size(), "one return table per machine");

std::optional<int> returnToPlayerPerMille(const MachineInfo& machine, int lines, int betIndex) {
  for (std::size_t m = 0; m < Machines.size(); ++m) {
    // A machine is recognised by its address, so the caller must pass the entry of Machines
    // itself; a copy with equal contents finds no return.
    if (&Machines[m] != &machine) continue;
    if (lines < 1 || lines > machine.maxLines || lines > kReturnMaxLines || betIndex < 0 ||
        betIndex >= kReturnBetLevels) {
      return std::nullopt;
    }
    // Lines count from 1 and bet levels from 0: 1 line at bet level 0 reads [m][0][0].
    const int perMille =
        ReturnPerMille[m][static_cast<std::size_t>(lines - 1)][static_cast<std::size_t>(betIndex)];
    // An entry of 0 or less counts as no figure for this stake.
    if (perMille <= 0) return std::nullopt;
    return perMille;
  }
  return std::nullopt;
}

std::string returnToPlayerText(int perMille) {
  char text[48];
  // Integer division keeps the single decimal exact: 953 gives 95 and 3, shown as 95.3%.
  std::snprintf(text, sizeof text, "Return to player: %d.%d%%", perMille / 10, perMille % 10);
  return text;
}

void drawSpinWarnning(engine::Canvas& canvas) {
  canvas.bmLabel("yang.fnt", "You can play to reel more than one Spin", {700, 1200}, {1.f, 0.5f},
                 {255, 255, 0});
}

void drawFreeGame(engine::Canvas& canvas) {
  canvas.sprite("freegame01.png", {360, 540});
}

}  // namespace machine
