#include "app/Services.h"

#include <cstdlib>

#include "engine/io/Log.h"

namespace app {
namespace {
Services* installed = nullptr;
}

Services& services() {
  if (!installed) {
    engine::log("app: a scene asked for the game's services before the game installed them");
    std::abort();
  }
  return *installed;
}

bool hasServices() {
  return installed != nullptr;
}

ServicesScope::ServicesScope(Services services) : services_(services), previous_(installed) {
  installed = &services_;
}

ServicesScope::~ServicesScope() {
  installed = previous_;
}

}  // namespace app
