/*
 * Reads the system time, which can jump backwards when reset.
 */
#include "engine/Clock.h"

#include <chrono>

namespace engine {

double SystemClock::now() const {
  using namespace std::chrono;
  // Keeps fractions: 1500 ms gives 1.5.
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace engine
