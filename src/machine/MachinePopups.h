#pragma once
// The machine screens' own popups and notices, drawn the same on the free-play and the battle
// machine: the leave question, the pay table, the spin warning and the free-game notice.

#include "engine/Types.h"

namespace engine {
class Canvas;
}

namespace machine {

struct MachineInfo;

// The leave question: panel, warning, close box and the confirm button.
void drawLobbyReturn(engine::Canvas& canvas);
// Page 0..3 of the machine's pay table over its panel, with the scroll hint.
void drawPayTable(engine::Canvas& canvas, const MachineInfo& machine, int page);
// Shown while the machine has no spin credits.
void drawSpinWarnning(engine::Canvas& canvas);
// Shown after three scatters until the next spin starts.
void drawFreeGame(engine::Canvas& canvas);

}  // namespace machine
