/*
 * Simulates a store and opens links on a desktop. An approved purchase is numbered, kept and saved
 * on a worker thread, then reported to the listener; it stays kept until consumePurchase() names
 * its order, and restorePurchases() reports what is left. Links are mapped to a web page and
 * passed to an opener process, which another worker waits for. Two separate mutexes guard the kept
 * purchases and the worker list, and the destructor joins the workers.
 */
#include "host/DesktopHost.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/MessageBox.h"
#include "engine/io/Log.h"

extern char** environ;

namespace host {
namespace {

constexpr std::string_view kOpenerName = "xdg-open";
constexpr std::string_view kMarketPrefix = "market://details?id=";
constexpr std::string_view kMarketPage = "https://play.google.com/store/apps/details?id=";
constexpr std::string_view kNoOpenerTitle = "Open this page in a browser";

// Rejects an empty name and characters such as '&' or '/', so that a link cannot add parameters to
// the store page's query: "a.b_1" passes, "a&b" does not.
bool isPackageName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool isWebAddress(std::string_view url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace

std::optional<std::string> desktopPageFor(std::string_view url) {
  if (isWebAddress(url)) return std::string(url);
  if (url.starts_with(kMarketPrefix)) {
    const std::string_view package = url.substr(kMarketPrefix.size());
    if (!isPackageName(package)) return std::nullopt;
    std::string page(kMarketPage);
    page += package;
    return page;
  }
  return std::nullopt;
}

std::optional<std::string> findDesktopOpener() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    // Steps past this entry before the checks below, so that skipping an empty one still moves the
    // loop on.
    dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    if (dir.empty()) continue;  // not the current folder
    std::string candidate(dir);
    candidate += '/';
    candidate += kOpenerName;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Store workers use this host's members, so they are joined here, before the members are
// destroyed.
DesktopHost::~DesktopHost() {
  std::lock_guard lock(threadsMutex_);
  for (Worker& w : workers_) w.thread.join();
}

void DesktopHost::joinFinished() {
  std::erase_if(workers_, [](Worker& w) {
    // A thread that has not set its flag is left alone, so callers do not wait here for a running
    // job.
    if (!w.finished->load()) return false;
    w.thread.join();  // it has done its work; this only waits for it to return
    return true;
  });
}

void DesktopHost::startWorker(std::function<void()> job) {
  std::lock_guard lock(threadsMutex_);
  joinFinished();
  // The flag is shared because the thread needs it at a stable place while its Worker may move
  // within the vector.
  auto finished = std::make_shared<std::atomic<bool>>(false);
  workers_.push_back(Worker{std::thread([job = std::move(job), finished] {
                              job();
                              finished->store(true);
                            }),
                            finished});
}

std::size_t DesktopHost::threadsKept() {
  std::lock_guard lock(threadsMutex_);
  joinFinished();
  return workers_.size();
}

void DesktopHost::completePurchaseFromStoreThread(int index, int delayMilliseconds) {
  startWorker([this, index, delayMilliseconds] {
    if (delayMilliseconds > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMilliseconds));
    }
    StorePurchase purchase{{}, index, false};
    {
      // The lock covers numbering, keeping and saving, and is released before the report, since a
      // listener may call consumePurchase(), which takes the same mutex.
      std::lock_guard lock(keptMutex_);
      // Loading must come before an order is taken: it brings back the saved counter, without
      // which numbering would restart at 1 and could repeat a kept order.
      loadKept();
      purchase.order = std::to_string(nextOrder_++);
      kept_.push_back(purchase);
      saveKept();
    }
    engine::log("store: purchase of pack %d approved as order %s (simulated store)", index,
                purchase.order.c_str());
    reportPurchase(purchase);
  });
}

void DesktopHost::consumePurchase(std::string_view order) {
  std::lock_guard lock(keptMutex_);
  loadKept();
  // An unknown or already consumed order removes nothing, and the file is then not rewritten.
  if (std::erase_if(kept_, [order](const StorePurchase& p) { return p.order == order; }) > 0) {
    saveKept();
  }
}

void DesktopHost::restorePurchases() {
  // Works on a copy taken under the lock, so a listener can consume orders during the loop without
  // deadlock or disturbing it.
  std::vector<StorePurchase> kept = keptPurchases();
  for (StorePurchase& purchase : kept) {
    engine::log("store: order %s of pack %d is not consumed yet; reported again",
                purchase.order.c_str(), purchase.productIndex);
    purchase.restored = true;
    reportPurchase(purchase);
  }
}

std::vector<StorePurchase> DesktopHost::keptPurchases() {
  std::lock_guard lock(keptMutex_);
  loadKept();
  return kept_;
}

// The kept file: "next N" and then one "ORDER PACK" line per kept purchase.
void DesktopHost::loadKept() {
  if (keptLoaded_ || store_.keptFile.empty()) return;
  // Set before reading, so a missing file counts as loaded: no purchases, and numbering from 1.
  keptLoaded_ = true;
  std::ifstream in(store_.keptFile);
  std::string word;
  // "next 8" followed by "7 2" sets the counter to 8 and keeps order "7" for pack 2. An entry
  // without a readable pack number ends the reading.
  while (in >> word) {
    if (word == "next") {
      in >> nextOrder_;
      continue;
    }
    int pack = 0;
    if (!(in >> pack)) break;
    kept_.push_back(StorePurchase{word, pack, false});
  }
}

// Writes a temporary file and renames it over the kept one, so a failed write leaves the previous
// file in place. The purchases in memory stay as they are either way.
void DesktopHost::saveKept() {
  if (store_.keptFile.empty()) return;
  const std::string temporary = store_.keptFile + ".tmp";
  {
    // The enclosing block closes the stream before the rename.
    std::ofstream out(temporary, std::ios::trunc);
    out << "next " << nextOrder_ << "\n";
    for (const StorePurchase& p : kept_) out << p.order << ' ' << p.productIndex << "\n";
    // Output is buffered, so a full disk may show up only at the flush; the check has to follow
    // it.
    out.flush();
    if (!out) {
      engine::logWarning("store: cannot write %s", temporary.c_str());
      return;
    }
  }
  if (std::rename(temporary.c_str(), store_.keptFile.c_str()) != 0) {
    engine::logWarning("store: cannot keep its purchases in %s", store_.keptFile.c_str());
  }
}

HostCall DesktopHost::doStartPurchase(int productIndex) {
  // Made is returned although nothing is scheduled; the purchase completes when
  // completePurchaseFromStoreThread() is called.
  if (!store_.approvesByItself) {
    engine::log("store: purchase of pack %d waits for the script", productIndex);
    return HostCall::Made;
  }
  completePurchaseFromStoreThread(productIndex, store_.approvalMilliseconds);
  return HostCall::Made;
}

HostCall DesktopHost::doOpenUrl(std::string_view url) {
  std::optional<std::string> page = desktopPageFor(url);
  if (!page) {
    engine::logWarning("host: no desktop page for %.*s", static_cast<int>(url.size()), url.data());
    return HostCall::NotProvided;
  }
  const std::optional<std::string> opener = findDesktopOpener();
  if (!opener) {
    engine::logWarning("host: no %.*s on PATH; showing %s", static_cast<int>(kOpenerName.size()),
                       kOpenerName.data(), page->c_str());
    // Showing the address counts as handling the link, so the result is Made here and also when
    // the opener fails to start.
    engine::showMessageBox(*page, kNoOpenerTitle);
    return HostCall::Made;
  }
  std::string program = *opener;
  char* argv[] = {program.data(), page->data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself, and zero on success.
  const int failed = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (failed != 0) {
    engine::logWarning("host: cannot start %s for %s", program.c_str(), page->c_str());
    engine::showMessageBox(*page, kNoOpenerTitle);
    return HostCall::Made;
  }
  engine::log("host: %s %s", program.c_str(), page->c_str());
  // Reaped off the main thread; the thread ends with the opener.
  startWorker([pid] {
    int status = 0;
    // A signal can interrupt the wait, so it is repeated; giving up would leave the ended opener
    // as a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  });
  return HostCall::Made;
}

}  // namespace host
