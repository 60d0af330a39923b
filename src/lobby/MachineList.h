#pragma once
// The main lobby's machine list, as data: five cells, top down; cells 0..3 open their machine,
// cell 4 is locked.

#include <iterator>

namespace lobby {

struct MachineCell {
  const char* picture;
  int machine;  // the value stored in g_Index; 0: the cell does nothing
};
inline constexpr MachineCell kMachineCells[] = {
    {"lobby_game01_up.png", 1}, {"lobby_jewelry_up.png", 2},  {"lobby_roman.png", 3},
    {"lobby_poker.png", 4},     {"lobby_gamelock_up.png", 0},
};
inline constexpr int kMachineCellCount = 5;
static_assert(std::size(kMachineCells) == kMachineCellCount);

// A cell: 550 x 350, its number label and its picture tagged.
inline constexpr float kCellWidth = 550, kCellHeight = 350;
inline constexpr int kCellNumberTag = 123;
inline constexpr int kCellPictureTag = 122;

}  // namespace lobby
