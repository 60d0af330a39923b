#pragma once
// The machine screens' frame and panel, drawn the same on the free-play and the battle machine
// from the figures each of them holds: the frame, the auto-spin switch, the idle double button,
// the logo, lines, bet per line, total bet, last win, balance, spin credits and coins.

namespace engine {
class Canvas;
}

namespace machine {

struct PanelFigures {
  bool autoSpin = false;
  int symbolType = 0;  // no logo outside 1..4
  int lineCount = 0;
  int betPerLine = 0;
  int totalBet = 0;
  int win = 0;
  int balance = 0;  // the player's gold, or the battle score
  int spins = 0;
  int freeSpins = 0;
  int coins = 0;
};

// What differs between the machines.
struct PanelStyle {
  bool freeSpinNotice = true;       // "Playing FreeSpin" while free spins are left
  float freeSpinCountScale = 1.1f;  // the credit counter's scale when it shows free spins too
};

void drawPanel(engine::Canvas& canvas, const PanelFigures& figures, const PanelStyle& style = {});

}  // namespace machine
