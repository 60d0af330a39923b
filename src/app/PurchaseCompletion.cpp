#include "app/PurchaseCompletion.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "app/Globals.h"
#include "app/MessageQueue.h"
#include "engine/io/Log.h"
#include "records/FileOperation.h"
#include "records/Ledger.h"

namespace app {
namespace {

// A credit never wraps a balance round to a negative amount.
std::int32_t addSaturated(std::int32_t value, std::int32_t add) {
  const std::int64_t sum = static_cast<std::int64_t>(value) + add;
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

// Packs paid for whose credit has not reached the file, oldest first. The
// mutex is held through a whole credit, so the store's thread and the main
// thread never credit one pack twice.
std::mutex pendingMutex;
std::vector<int> pendingPacks;
std::atomic<bool> anyPending{false};

// One pack's credit as the file took it.
struct Credit {
  int pack;
  std::int32_t goldBefore, coinsBefore;
};

// Adds `packs` to the player record file in one read-modify-write under the
// record-file lock, so a save of the running scene cannot slip in between and
// undo the credit. True when the file holds them; each credit is journaled
// then, once.
//
// There is no player file before the first start's record is written: a
// pack credited to a cleared record would become the player's whole record
// (no identifier, no starting totals), so it waits for that record.
bool creditToFile(const std::vector<int>& packs, const std::string& writableDir) {
  const records::FileOperation files(writableDir);
  records::_filetag probe{};
  if (files.read(probe) == records::ReadResult::Missing) {
    engine::log("purchase: there is no player record yet; %zu pack(s) wait for it", packs.size());
    return false;
  }
  std::vector<Credit> credits;
  const bool saved = files.updateFile([&](records::_filetag& info) {
    credits.clear();
    for (const int value : packs) {
      engine::log("save: valeu=%d", value);
      credits.push_back({value, info.gold, info.coin});
      if (value >= 0 && value < static_cast<int>(kPacks.size())) {
        const Pack& pack = kPacks[static_cast<std::size_t>(value)];
        info.gold = addSaturated(info.gold, pack.gold);
        info.coin = addSaturated(info.coin, pack.coins);
      } else {
        engine::logWarning("purchase: pack %d is none of the packs 0..%zu; nothing credited", value,
                           kPacks.size() - 1);
      }
      engine::log("MyInfos.gold=%d", info.gold);
    }
  });
  if (!saved) return false;
  for (const Credit& credit : credits) {
    if (credit.pack < 0 || credit.pack >= static_cast<int>(kPacks.size())) continue;
    const Pack& pack = kPacks[static_cast<std::size_t>(credit.pack)];
    char detail[32];
    std::snprintf(detail, sizeof detail, "pack %d", credit.pack);
    // The file's figures before this pack, moved as the file was.
    std::int32_t gold = credit.goldBefore;
    std::int32_t coins = credit.coinsBefore;
    records::ledger::change(gold, records::Account::Gold, pack.gold, records::Cause::Purchase,
                            detail);
    records::ledger::change(coins, records::Account::Coins, pack.coins, records::Cause::Purchase,
                            detail);
  }
  return true;
}

// With pendingMutex held: credits what waits plus `packs`. What fails waits on.
bool creditLocked(std::vector<int> packs, const std::string& writableDir) {
  packs.insert(packs.begin(), pendingPacks.begin(), pendingPacks.end());
  if (!creditToFile(packs, writableDir)) {
    engine::logWarning(
        "purchase: %zu paid pack(s) not credited: the record file in %s cannot be "
        "read or written; kept to credit later",
        packs.size(), writableDir.c_str());
    pendingPacks = std::move(packs);
    anyPending.store(true);
    return false;
  }
  pendingPacks.clear();
  anyPending.store(false);
  for (std::size_t i = 0; i < packs.size(); ++i) {
    postMessageBox("Payment has been completed.", "Notification");
  }
  g_iInAppPurchasesDone.store(1);
  return true;
}

}  // namespace

bool Save(int value, const std::string& writableDir) {
  const std::lock_guard lock(pendingMutex);
  return creditLocked({value}, writableDir);
}

void creditPendingPurchases(const std::string& writableDir) {
  if (!anyPending.load()) return;
  const std::lock_guard lock(pendingMutex);
  if (!pendingPacks.empty()) creditLocked({}, writableDir);
}

bool purchasesPending() {
  return anyPending.load();
}

void onPurchaseCompleted(int productIndex, const std::string& writableDir) {
  postMessageBox("Success purchases", "In App Billing");
  Save(productIndex, writableDir);
}

}  // namespace app
