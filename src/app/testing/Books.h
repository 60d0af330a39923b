#pragma once
// Balancing the books of a session, for tests: every figure of the player record file at the end
// must equal its figure at the start plus what the ledger journaled for its account.
//
//   const records::_filetag start = ...;            // the file before the session (or {} when
//   none)
//   ... play, then game.endSession() ...
//   EXPECT_EQ(app::testing::unbalancedBooks(start, end, game.ledger()), "");

#include <string>

#include "records/Ledger.h"
#include "records/Records.h"

namespace app::testing {

// Empty when the books balance; otherwise one line per account that does not, with the figures.
std::string unbalancedBooks(const records::_filetag& start, const records::_filetag& end,
                            const records::Ledger& ledger);

}  // namespace app::testing
