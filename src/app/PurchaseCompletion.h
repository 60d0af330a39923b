#pragma once
// Crediting a completed store purchase.
//
// The store reports a completed purchase on a thread of its own. The
// completion touches no scene: it credits the pack in the player record file
// (read, add, write, under the record-file lock), raises
// g_iInAppPurchasesDone, and queues its two message boxes for the main thread.
// The running scene reads its record again on its next frame.
//
// A pack is paid for once the store reports it, so it stays owed until its
// credit is on disk:
// - Its journal lines go first, and the file is saved only once they are
//   written (records/Ledger.h). The lines carry the store's order and the
//   figures the file takes ("pack 1 order 7, file 152500").
// - When the record file cannot be read or written, the pack waits in memory
//   and goes into the file with the next save that works (the next purchase,
//   or creditPendingPurchases, which the game runs every few seconds and at
//   its end); the player is told that it will be credited once the game can
//   save. "Payment has been completed." and the flag follow only once the
//   credit is in the file.
// - Only then is the order consumed with the store. A store that keeps what
//   it sold reports an order not consumed again at the next start (a game
//   that ended with the pack still owed, or was killed meanwhile); such an
//   order is credited then, unless the journal shows that the file already
//   took it (its lines name the order and the file still holds the figures
//   they name), in which case it is only consumed. Every paid pack is thus
//   credited exactly once.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/Host.h"

namespace app {

struct Pack {
  const char* rowPicture;
  const char* productId;  // what the store sells for this row
  std::int32_t gold;
  std::int32_t coins;
};

// Row 0 is the lowest row of the shop popup, row 5 the highest.
inline constexpr std::array<Pack, 6> kPacks = {{
    {"buy_19up.png", "com.orvelworks.Tindarel.item01", 20000, 2000},
    {"buy_4up.png", "com.orvelworks.Tindarel.item02", 52500, 5250},
    {"buy_9up.png", "com.orvelworks.Tindarel.item03", 110000, 11000},
    {"buy_29up.png", "com.orvelworks.Tindarel.item04", 360000, 36000},
    {"buy_49up.png", "com.orvelworks.Tindarel.item05", 650000, 65000},
    {"buy_99up.png", "com.orvelworks.Tindarel.item06", 1500000, 150000},
}};

inline constexpr std::string_view kPurchaseKeptTitle = "In App Billing";
inline constexpr std::string_view kPurchaseKeptMessage =
    "Your purchase is safe: it will be credited as soon as the game can save.";

// Credits pack `value` (0..5; any other value adds nothing but still saves
// and raises the flag) to the player record file in `writableDir`, together
// with any pack still waiting. True when the file holds them; false keeps
// them all waiting. Safe on any thread.
bool Save(int value, const std::string& writableDir);

// Tries again to credit the packs whose save failed; does nothing when none
// waits. Safe on any thread; the game calls it every few seconds.
void creditPendingPurchases(const std::string& writableDir);

// Some paid pack has not reached the record file yet.
bool purchasesPending();

// The store's completion entry: the first message box, then Save.
void onPurchaseCompleted(int productIndex, const std::string& writableDir);
// As onPurchaseCompleted for a purchase the store names by an order, consumed
// once credited; a restored order the file already holds is only consumed.
void onStorePurchase(const host::StorePurchase& purchase, const std::string& writableDir);

// Who consumes a credited order with the store (the game sets its host's);
// empty: nobody.
void setPurchaseConsumer(std::function<void(const std::string& order)> consumer);

}  // namespace app
