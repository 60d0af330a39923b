#pragma once
// Starting a store purchase of one of the six packs. Every shop of the game (the lobby's, the
// battle lobby's, the machines') hands the touched row to this one function.

namespace lobby {

// Asks the host to start the purchase of pack `row` (0..5, row 0 the cheapest). Returns at once;
// a purchase that completes later is credited to the record file and raises
// g_iInAppPurchasesDone. A row outside 0..5, or a host without a store, buys nothing (logged).
void startPackPurchase(int row);

}  // namespace lobby
