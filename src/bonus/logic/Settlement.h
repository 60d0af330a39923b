#pragma once
// Paying a bonus game's result into a record without overflow, and without losing a purchase.
//
// The bonus screens hold their own copy of the player record from creation on. A store purchase
// that completes meanwhile is credited straight to the file by the store's thread; a screen that
// then saved its copy over the file would lose it. So the free-play bonus screens save through
// takeInFileGains: under the record lock, whatever gold and coins the file gained since the screen
// read it are added to the screen's copy first.

#include <cstdint>

#include "records/Records.h"

namespace bonus {

// value + change, held to the int range.
int addSaturated(int value, std::int64_t change);

// Adds to `mine` the gold and coins that `file` holds beyond `before` (the file as the screen
// read it). Only gains count: a file that shrank was not changed by a purchase.
void takeInFileGains(records::_filetag& mine, const records::_filetag& before,
                     const records::_filetag& file);

}  // namespace bonus
