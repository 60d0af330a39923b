#pragma once
// What the four bonus-game screens draw and do alike: the sea on a counter of their own, the
// machine logo, the top bar, the win popup's frame, their sounds and their record files.

#include <string>
#include <string_view>

#include "records/FileOperation.h"
#include "records/Records.h"

namespace engine {
class Canvas;
}

namespace bonus {

// The bonus screens' sea runs through pictures 0..215.
inline constexpr int kSeaLastPicture = 215;
// A screen that starts the sea at random starts it at lrand48() % this.
inline constexpr int kSeaStartChoices = 215;

// The shared sea view, on the screen's own picture counter: advances `seaFrame` when
// `seaAdvance` is set (clearing it), draws the picture and releases its texture. The machine's
// own counter, the global `seaCount`, is not touched, so the machine's sea goes on where it was
// when the player comes back.
void drawSea(engine::Canvas& canvas, int& seaFrame, bool& seaAdvance);

// The logo of machine 1..4 at the top; any other number draws none.
void drawLogo(engine::Canvas& canvas, int symbolType);

// Spin credits top right and coins top left, in "arial.fnt", yellow, right-aligned.
void drawTopBar(engine::Canvas& canvas, std::string_view spins, std::string_view coins,
                float scale);

// The win popup without its amount: panel, congratulations and the back-to-game button.
void drawWinPopupFrame(engine::Canvas& canvas);

// The screen's sounds, each only when its switch is on.
void playEffect(const records::_filetag& player, const char* file);
void startMusic(const records::_filetag& player, const char* file);
void stopMusic();

// ---- Records, in the director's writable folder. Reads that fail are logged by the file
// operation and leave the record as it was.

records::FileOperation recordFiles();
bool readPlayerRecord(records::_filetag& player);
bool readBattleRecord(records::_Battletag& battle);
void saveBattleRecord(const records::_Battletag& battle);

}  // namespace bonus
