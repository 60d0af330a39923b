/*
 * Builds the identifier and starting values of a new player's record from a time and two random
 * draws supplied by the caller.
 */
#include "lobby/logic/FirstStart.h"

#include <cstdio>

#include "records/FieldText.h"
#include "records/Ledger.h"

namespace lobby {
namespace {

// The remainder keeps the sign of the draw, so -17 gives -7 and then 7. Negating after the
// division also avoids overflow for the lowest long.
int digitOf(long draw) {
  const long d = draw % 10;
  return static_cast<int>(d < 0 ? -d : d);
}

}  // namespace

std::string userIdText(long secondsSince1970, long firstDraw, long secondDraw) {
  char text[48];
  std::snprintf(text, sizeof text, "%ld%d%d", secondsSince1970 - kUserIdEpoch, digitOf(firstDraw),
                digitOf(secondDraw));
  return text;
}

// Other fields are not touched, so the caller must pass a cleared record.
void setUpFirstStart(records::_filetag& info, long secondsSince1970, long firstDraw,
                     long secondDraw) {
  records::ledger::set(info.gold, records::Account::Gold, kStartGold, records::Cause::Start);
  records::ledger::set(info.coin, records::Account::Coins, kStartCoin, records::Cause::Start);
  info.musicOn = 1;
  info.notifyOn = 1;
  info.effectOn = 1;
  setUserId(info, secondsSince1970, firstDraw, secondDraw);
}

void setUserId(records::_filetag& info, long secondsSince1970, long firstDraw, long secondDraw) {
  records::setFieldText(info.userID, userIdText(secondsSince1970, firstDraw, secondDraw));
}

}  // namespace lobby
