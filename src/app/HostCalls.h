#pragma once
// The game's calls on the host: a store purchase and the opening of a link. Every scene that
// sells a pack or opens a page goes through these, so the checks and log lines are the same
// wherever the player touches.

#include <string_view>

namespace app {

// Asks the host to start the purchase of pack `row` (0..5, row 0 the cheapest). Returns at once;
// a purchase that completes later is credited to the record file and raises
// g_iInAppPurchasesDone. A row outside 0..5, or a host without a store, buys nothing (logged),
// and so does a row touched while a purchase is under way.
void startPackPurchase(int row);

// A purchase was handed to the store and has not completed yet (Host::purchaseUnderWay): the
// shops show it over their packs.
bool purchaseUnderWay();

// Asks the host to open `url` (a web page or a store link). Returns at once; a host that cannot
// open it logs why.
void openUrl(std::string_view url);

}  // namespace app
