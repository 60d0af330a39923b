#pragma once
// The few choices that travel between scenes outside the record files.
// All start at zero with the process.

#include <atomic>

// Machine 1..4 picked in the lobby; 0 means "re-enter the machine kept in the
// player record". The free-play machine reads it at creation and clears it.
extern int g_Index;
// Battle tier 1..12 picked in the battle lobby; the battle machine reads and clears it.
extern int g_IndexCount;
// Set to 1 by the purchase completion (on the store's thread) after the bought
// pack was written into the player record file. The running scene's frame that
// sees 1 sets it back to 0 and reads the player record again. Use exchange(0)
// so that a purchase completing meanwhile is never lost.
extern std::atomic<int> g_iInAppPurchasesDone;
// Current picture of the animated sea behind every machine and bonus-game screen.
extern int seaCount;
