#include "app/PurchaseCompletion.h"

#include <limits>

#include "app/Globals.h"
#include "app/MessageQueue.h"
#include "engine/io/Log.h"
#include "records/FileOperation.h"

namespace app {
namespace {

// A credit never wraps a balance round to a negative amount.
std::int32_t addSaturated(std::int32_t value, std::int32_t add) {
  const std::int64_t sum = static_cast<std::int64_t>(value) + add;
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void Save(int value, const std::string& writableDir) {
  records::FileOperation files(writableDir);
  // Read, credit and write under the record-file lock, so a save of the
  // running scene cannot slip in between and undo the credit.
  files.updateFile([value](records::_filetag& info) {
    engine::log("save: valeu=%d", value);
    if (value >= 0 && value < static_cast<int>(kPacks.size())) {
      const Pack& pack = kPacks[static_cast<std::size_t>(value)];
      info.gold = addSaturated(info.gold, pack.gold);
      info.coin = addSaturated(info.coin, pack.coins);
    }
    engine::log("MyInfos.gold=%d", info.gold);
  });
  postMessageBox("Payment has been completed.", "Notification");
  g_iInAppPurchasesDone.store(1);
}

void onPurchaseCompleted(int productIndex, const std::string& writableDir) {
  postMessageBox("Success purchases", "In App Billing");
  Save(productIndex, writableDir);
}

}  // namespace app
