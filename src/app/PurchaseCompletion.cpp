#include "app/PurchaseCompletion.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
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

// A paid pack not yet in the file.
struct Owed {
  int pack = 0;
  std::string order;       // the store's, or empty
  bool journaled = false;  // its lines are in the journal (the file has yet to take them)
};

// Packs paid for whose credit has not reached the file, oldest first. The
// mutex is held through a whole credit, so the store's thread and the main
// thread never credit one pack twice.
std::mutex pendingMutex;
std::vector<Owed> pendingPacks;
std::atomic<bool> anyPending{false};
std::set<std::string> creditedOrders;  // orders this process has credited on disk
std::function<void(const std::string&)> consumer;

bool isPack(int value) {
  return value >= 0 && value < static_cast<int>(kPacks.size());
}

std::string detailOf(const Owed& owed, std::int32_t fileAfter) {
  char detail[96];
  if (owed.order.empty()) {
    std::snprintf(detail, sizeof detail, "pack %d", owed.pack);
  } else {
    std::snprintf(detail, sizeof detail, "pack %d order %s, file %" PRId32, owed.pack,
                  owed.order.c_str(), fileAfter);
  }
  return detail;
}

// Adds `owed` to the player record file in one read-modify-write under the
// record-file lock, so a save of the running scene cannot slip in between and
// undo the credit. Each pack's lines are journaled first, once; the file is
// saved only when the journal holds them. True when the file holds them all.
//
// There is no player file before the first start's record is written: a
// pack credited to a cleared record would become the player's whole record
// (no identifier, no starting totals), so it waits for that record.
bool creditToFile(std::vector<Owed>& owed, const std::string& writableDir) {
  const records::FileOperation files(writableDir);
  records::_filetag probe{};
  if (files.read(probe) == records::ReadResult::Missing) {
    engine::log("purchase: there is no player record yet; %zu pack(s) wait for it", owed.size());
    return false;
  }
  return files.updateFileIf([&](records::_filetag& info) {
    for (Owed& o : owed) {
      engine::log("save: valeu=%d", o.pack);
      if (isPack(o.pack)) {
        const Pack& pack = kPacks[static_cast<std::size_t>(o.pack)];
        std::int32_t gold = info.gold;
        std::int32_t coins = info.coin;
        info.gold = addSaturated(info.gold, pack.gold);
        info.coin = addSaturated(info.coin, pack.coins);
        if (!o.journaled) {
          records::ledger::change(gold, records::Account::Gold, pack.gold, records::Cause::Purchase,
                                  detailOf(o, info.gold));
          records::ledger::change(coins, records::Account::Coins, pack.coins,
                                  records::Cause::Purchase, detailOf(o, info.coin));
          o.journaled = true;
        }
      } else {
        engine::logWarning("purchase: pack %d is none of the packs 0..%zu; nothing credited",
                           o.pack, kPacks.size() - 1);
      }
      engine::log("MyInfos.gold=%d", info.gold);
    }
    // The file may take only what the journal holds.
    records::Ledger* journal = records::installedLedger();
    return journal == nullptr || journal->flush();
  });
}

// The journal's last purchase lines of `order` name the figures the file took with it; a file
// that still holds them took it.
bool fileTookOrder(const std::string& order, const std::string& writableDir) {
  const records::Ledger* journal = records::installedLedger();
  if (journal == nullptr) return false;
  const std::string mark = " order " + order + ", file ";
  std::optional<std::int64_t> gold, coins;
  // The newest lines first; only lines that name the order are read.
  for (const std::string& part : {journal->path(), journal->rotatedPath()}) {
    std::ifstream in(part, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = text.rfind(mark); at != std::string::npos && !(gold && coins);
         at = at == 0 ? std::string::npos : text.rfind(mark, at - 1)) {
      const std::size_t begin =
          text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
      const std::size_t end = text.find('\n', at);
      if (end == std::string::npos) continue;
      const auto entries =
          records::parseLedgerText(std::string_view(text).substr(begin, end + 1 - begin));
      if (entries.size() != 1 || entries[0].cause != records::Cause::Purchase) continue;
      const std::int64_t figure = std::strtoll(text.c_str() + at + mark.size(), nullptr, 10);
      if (entries[0].account == records::Account::Gold && !gold) gold = figure;
      if (entries[0].account == records::Account::Coins && !coins) coins = figure;
    }
    if (gold && coins) break;
  }
  if (!gold || !coins) return false;
  records::_filetag file{};
  if (records::FileOperation(writableDir).read(file) != records::ReadResult::Read) return false;
  return file.gold == *gold && file.coin == *coins;
}

void consume(const std::string& order) {
  if (order.empty()) return;
  creditedOrders.insert(order);
  if (consumer) consumer(order);
}

// With pendingMutex held: credits what waits plus `more`. What fails waits on.
bool creditLocked(std::vector<Owed> more, const std::string& writableDir) {
  const bool anyNew = !more.empty();
  std::vector<Owed> owed = pendingPacks;
  owed.insert(owed.end(), std::make_move_iterator(more.begin()),
              std::make_move_iterator(more.end()));
  if (!creditToFile(owed, writableDir)) {
    engine::logWarning(
        "purchase: %zu paid pack(s) not credited: the record file in %s cannot be "
        "read or written; kept to credit later",
        owed.size(), writableDir.c_str());
    pendingPacks = std::move(owed);
    anyPending.store(true);
    if (anyNew) postMessageBox(std::string(kPurchaseKeptMessage), std::string(kPurchaseKeptTitle));
    return false;
  }
  pendingPacks.clear();
  anyPending.store(false);
  for (const Owed& o : owed) {
    consume(o.order);
    postMessageBox("Payment has been completed.", "Notification");
  }
  g_iInAppPurchasesDone.store(1);
  return true;
}

}  // namespace

bool Save(int value, const std::string& writableDir) {
  const std::lock_guard lock(pendingMutex);
  return creditLocked({Owed{value, {}, false}}, writableDir);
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

void onStorePurchase(const host::StorePurchase& purchase, const std::string& writableDir) {
  const std::lock_guard lock(pendingMutex);
  const std::string& order = purchase.order;
  // std::any_of, not the ranges form: the browser build's C++ library has no ranges algorithms.
  const bool owedHere =
      std::any_of(pendingPacks.begin(), pendingPacks.end(),
                  [&order](const Owed& o) { return !order.empty() && o.order == order; });
  if (!order.empty() && (creditedOrders.contains(order) || owedHere)) {
    if (!owedHere && consumer) consumer(order);  // credited; the store did not hear of it
    return;
  }
  if (purchase.restored && fileTookOrder(order, writableDir)) {
    engine::log("purchase: order %s of pack %d is in the record file already; consumed",
                order.c_str(), purchase.productIndex);
    consume(order);
    return;
  }
  if (!purchase.restored) postMessageBox("Success purchases", "In App Billing");
  creditLocked({Owed{purchase.productIndex, order, false}}, writableDir);
}

void setPurchaseConsumer(std::function<void(const std::string& order)> newConsumer) {
  const std::lock_guard lock(pendingMutex);
  consumer = std::move(newConsumer);
}

}  // namespace app
