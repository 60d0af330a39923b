/*
 * Supplies the default random source and reduces a draw to 0..n-1.
 */
#include "machine/logic/Random.h"

#include <cstdlib>

namespace machine {

long drawLrand48() {
  return lrand48();
}

int drawBelow(const Draw& draw, int n) {
  long value = draw() % n;
  // The remainder takes the dividend's sign: -7 % 3 is -1, which becomes 2.
  if (value < 0) value += n;
  return static_cast<int>(value);
}

}  // namespace machine
