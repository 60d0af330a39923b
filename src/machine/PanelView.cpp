/*
 * Draws the panel shared by the machine screens from a PanelFigures snapshot that the caller
 * fills, with PanelStyle choosing the few differences. The frame goes first because everything
 * else lies on it. The function changes none of the figures, so it can be repeated with the same
 * result.
 */
#include "machine/PanelView.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/Canvas.h"
#include "machine/logic/SlotTables.h"
#include "records/Amounts.h"

namespace machine {
namespace {

// Text anchored here keeps its right edge in place and grows to the left as a figure gains digits.
constexpr engine::Vec2 kRightMiddle{1.f, 0.5f};
constexpr engine::Color3B kYellow{255, 255, 0};
constexpr engine::TextBox kFigureBox{40.f, 0.f, engine::TextAlign::Left};
constexpr float kPanelFontSize = 30.f;

// Figures must not be negative: the unsigned conversion would turn -1 into 4294967295 before it is
// printed.
std::string amount(int value) {
  return records::CommaPrint(static_cast<std::uint32_t>(value));
}

}  // namespace

void drawPanel(engine::Canvas& canvas, const PanelFigures& f, const PanelStyle& style) {
  canvas.sprite("main_back.png", {0, 0}, engine::kAnchorBottomLeft);
  canvas.sprite(f.autoSpin ? "main_autospin_mid.png" : "main_autospin_up.png", {210, 7},
                engine::kAnchorBottomLeft);
  canvas.sprite("double_dis.png", {315, 90}, engine::kAnchorBottomLeft);
  // The check comes first so that machineInfo is asked only about a type that names a machine.
  if (isMachine(f.symbolType)) canvas.sprite(machineInfo(f.symbolType).logo, {360, 1240});

  char text[48];
  std::snprintf(text, sizeof text, "%d", f.lineCount);
  canvas.label("Arial", kPanelFontSize, text, {518, 100}, engine::kAnchorCenter, engine::kBlack);
  std::snprintf(text, sizeof text, "%d", f.betPerLine);
  canvas.label("Arial", kPanelFontSize, text, {640, 100}, engine::kAnchorCenter, engine::kBlack);
  canvas.label("Arial", kPanelFontSize, amount(f.totalBet), {120, 95}, engine::kAnchorCenter,
               kYellow);
  canvas.bmLabel("arial.fnt", amount(f.win), {120, 35}, engine::kAnchorCenter, kYellow, 1.f,
                 kFigureBox);
  if (style.freeSpinNotice && f.freeSpins > 0) {
    canvas.bmLabel("yang.fnt", "Playing FreeSpin", {400, 675}, engine::kAnchorCenter, {0, 255, 255},
                   0.9f);
  }
  canvas.bmLabel("arial.fnt", amount(f.balance), {640, 672}, kRightMiddle, kYellow, 1.2f,
                 kFigureBox);

  float scale = 1.1f;
  // With 10 credits and 3 free spins this shows "10(Free:3)" at the style's own scale, since the
  // text is longer; without free spins it shows plain "10" at 1.1.
  if (f.freeSpins >= 1) {
    std::snprintf(text, sizeof text, "%d(Free:%d)", f.spins, f.freeSpins);
    scale = style.freeSpinCountScale;
  } else {
    std::snprintf(text, sizeof text, "%d", f.spins);
  }
  canvas.bmLabel("arial.fnt", text, {695, 1245}, kRightMiddle, kYellow, scale, kFigureBox);
  canvas.bmLabel("arial.fnt", amount(f.coins), {270, 1245}, kRightMiddle, kYellow, 1.2f,
                 kFigureBox);
}

}  // namespace machine
