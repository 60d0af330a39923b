#pragma once
// What closing a battle leaves behind: the battle goes into the history when it scored.

#include "records/Records.h"

namespace battle {

// Marks the battle closed (status 3). A battle with a score above 0 becomes the history's newest
// entry (the ring moves on, from 20 back to 1); returns whether it did.
bool closeBattle(records::_Battletag& battle, records::_rankingResult& history);

}  // namespace battle
