// Reads back what the generator wrote and checks it against the catalogue and
// the layout facts the screens rely on. Run after every generation: a broken
// asset fails the build instead of showing up as a blank screen.
#pragma once

#include <string>
#include <vector>

#include "Catalogue.h"

namespace assetgen {

// Returns one line per problem; empty when everything is in order.
std::vector<std::string> verify(const std::string& dir, const std::vector<Item>& pictures);

}  // namespace assetgen
