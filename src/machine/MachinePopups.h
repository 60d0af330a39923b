#pragma once
// The machine screens' own popups and notices, drawn the same on the free-play and the battle
// machine: the leave question, the pay table, the spin warning and the free-game notice.

#include <optional>
#include <string>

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
// The same for the free-play machine, whose last page also shows the machine's return to player
// at the lines and bet in play ("Return to player: 95.3%"): line wins with the free spins and
// the treasure games they lead to, from the table computed by the PAR-sheet tool. A machine or
// stake the table does not know shows no return.
void drawPayTable(engine::Canvas& canvas, const MachineInfo& machine, int page, int lines,
                  int betIndex);

// The return of the table in tenths of a percent, if it has one for this machine and stake.
std::optional<int> returnToPlayerPerMille(const MachineInfo& machine, int lines, int betIndex);
// "Return to player: 95.3%".
std::string returnToPlayerText(int perMille);
// Shown while the machine has no spin credits.
void drawSpinWarnning(engine::Canvas& canvas);
// Shown after three scatters until the next spin starts.
void drawFreeGame(engine::Canvas& canvas);

}  // namespace machine
