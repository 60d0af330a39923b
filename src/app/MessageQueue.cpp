/*
 * Holds posted boxes in a mutex-guarded vector until the main thread takes them.
 */
#include "app/MessageQueue.h"

#include <mutex>
#include <utility>
#include <vector>

#include "engine/MessageBox.h"

namespace app {
namespace {

struct Queued {
  std::string message;
  std::string title;
};

std::mutex queueMutex;
std::vector<Queued> queue;

}  // namespace

void postMessageBox(std::string message, std::string title) {
  std::lock_guard lock(queueMutex);
  queue.push_back({std::move(message), std::move(title)});
}

void showQueuedMessageBoxes() {
  std::vector<Queued> boxes;
  {
    // The lock covers only the swap, so posting never waits for a box; one posted meanwhile is
    // shown by the next call.
    std::lock_guard lock(queueMutex);
    boxes.swap(queue);
  }
  for (const Queued& box : boxes) {
    engine::showMessageBox(box.message, box.title);
  }
}

}  // namespace app
