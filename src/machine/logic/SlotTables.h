#pragma once
// The machines' fixed data: reel strips, reel movement, pay lines, pay values, bets and the four
// machines. Every table lives here once; the free-play and the battle machine read the same data.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "records/Bounds.h"

namespace machine {

inline constexpr int kReels = 5;
inline constexpr int kRows = 3;
inline constexpr int kStops = 40;        // stops on every strip
inline constexpr int kStopPixels = 150;  // height of one stop in reel positions
inline constexpr int kMovementTicks = 180;
inline constexpr int kLines = 30;  // lines in the line table; a machine plays at most 25
inline constexpr int kBetLevels = records::kBetLevels;  // bet index 0..9
inline constexpr int kMachines = records::kMachines;    // SymbolType 1..4

// Symbols 1..13; 1..10 pay on lines, three have roles of their own.
inline constexpr int kWild = 11;     // stands in for the symbol of the run
inline constexpr int kBonus = 12;    // three or more without a line win: treasure game
inline constexpr int kScatter = 13;  // three or more anywhere: ten free spins
inline constexpr int kPayRows = 13;  // pay rows for symbols 0..12

// ---------------------------------------------------------------------------------------------
// Reel strips: row = stop, column = reel. Rows 40..42 repeat rows 0..2, so the three rows under
// any stop 0..40 are read without wrapping.
using StripRow = std::array<int, kReels>;
using StripTable = std::array<StripRow, kStops + kRows>;
// clang-format off
inline constexpr StripTable SymbolReelStrips{{
    // r1  r2  r3  r4  r5     stop
    { 4,  1,  2,  3,  4},  // 0
    { 2,  6, 12,  8,  1},  // 1
    { 6, 12,  5,  4,  6},  // 2
    {12, 11,  8, 12, 13},  // 3
    { 5,  7,  3,  9,  3},  // 4
    { 9,  2,  6,  2, 13},  // 5
    { 3,  4,  7,  6,  8},  // 6
    { 7,  9, 12,  5,  2},  // 7
    { 8,  3,  4,  7,  5},  // 8
    {10,  5,  9,  4, 10},  // 9
    {12,  8,  7, 10, 11},  // 10
    { 5,  6,  2,  6,  7},  // 11
    { 8, 12,  5,  9,  3},  // 12
    {11,  7,  8,  5,  9},  // 13
    { 4,  4, 10,  8, 12},  // 14
    { 9,  9, 12, 12,  4},  // 15
    { 1,  5,  3,  7,  7},  // 16
    { 7,  3, 10, 13,  5},  // 17
    {10,  8,  6,  6,  2},  // 18
    { 6,  5, 10, 10,  8},  // 19
    { 8,  9,  8, 11,  6},  // 20
    {12,  8, 13,  9,  7},  // 21
    { 9,  4,  9,  8,  5},  // 22
    {10,  6,  4,  7, 12},  // 23
    {13, 10,  7,  3, 10},  // 24
    {10,  7,  5,  6,  8},  // 25
    { 7,  2, 12,  9,  6},  // 26
    { 2,  9,  1, 12,  1},  // 27
    { 9, 12,  8,  8,  9},  // 28
    { 4, 10,  6, 10,  5},  // 29
    { 8,  5, 11,  2,  4},  // 30
    {12,  6,  9,  7, 10},  // 31
    { 9,  8,  5, 13, 11},  // 32
    { 3,  2,  3,  8,  3},  // 33
    { 5, 10,  7,  1,  8},  // 34
    { 8, 13,  5,  5, 12},  // 35
    {13,  4,  4,  9,  9},  // 36
    { 7,  7, 12,  4,  2},  // 37
    {10, 12,  6, 12,  7},  // 38
    { 6,  3,  3, 10,  6},  // 39
    { 4,  1,  2,  3,  4},  // 40 = 0
    { 2,  6, 12,  8,  1},  // 41 = 1
    { 6, 12,  5,  4,  6},  // 42 = 2
}};
// clang-format on

// Positions wrap only downwards: a reel taken below 0 gets its wrap length added. Reels 3..5 wrap
// after 37 stops, not 40, which is why some of their stops come up twice as often.
inline constexpr std::array<int, kReels> ReelWrap{6000, 6000, 5550, 5550, 5550};

// ---------------------------------------------------------------------------------------------
// Reel movement: pixels per tick, one table per reel, played back one entry per frame. Each is
// written as (value, repetitions) runs; a count that does not add up to 180 fails to compile.
struct Run {
  int value;
  int times = 1;
};

using MovementTable = std::array<int, kMovementTicks>;

namespace detail {
// Not constexpr on purpose: reaching it during constant evaluation stops the compilation.
inline void runLengthsMustAddUpTo180() {}

template <std::size_t N>
constexpr MovementTable expandRuns(const Run (&runs)[N]) {
  MovementTable table{};
  std::size_t at = 0;
  for (const Run& run : runs) {
    for (int i = 0; i < run.times; ++i) {
      if (at == table.size()) runLengthsMustAddUpTo180();
      table[at++] = run.value;
    }
  }
  if (at != table.size()) runLengthsMustAddUpTo180();
  return table;
}
}  // namespace detail

// clang-format off
inline constexpr MovementTable BattleReelArray1 = detail::expandRuns({
    {0}, {2}, {4}, {8}, {16}, {30}, {36}, {54}, {40, 92}, {32, 2}, {22}, {10}, {4}, {2}, {0, 2},
    {-2}, {-4}, {-8}, {-18}, {0, 68}});
inline constexpr MovementTable BattleReelArray2 = detail::expandRuns({
    {0, 3}, {4}, {8}, {16}, {18}, {28}, {36}, {40, 106}, {32}, {18}, {8}, {4}, {2}, {0, 2},
    {-2}, {-4}, {-8}, {-16}, {-14}, {-20}, {0, 52}});
inline constexpr MovementTable BattleReelArray3 = detail::expandRuns({
    {0, 6}, {4}, {8}, {16}, {18}, {28}, {36}, {40, 132}, {32}, {22}, {10}, {4}, {2}, {0},
    {-2}, {-4}, {-18}, {-36}, {0, 26}});
inline constexpr MovementTable BattleReelArray4 = detail::expandRuns({
    {0, 9}, {4}, {8}, {16}, {18}, {28}, {36}, {40, 143}, {32}, {23}, {13}, {4}, {2}, {0},
    {-2}, {-4}, {-8}, {-18}, {-22}, {0, 11}});
inline constexpr MovementTable BattleReelArray5 = detail::expandRuns({
    {0, 14}, {4}, {8}, {16}, {18}, {28}, {36}, {40, 147}, {32}, {16}, {8}, {4}, {2}, {0},
    {-2}, {-4}, {-8}, {-16}, {-22}, {0, 2}});
// clang-format on

// reelProfile[r]: the movement table of reel r (0-based).
inline constexpr std::array<const MovementTable*, kReels> reelProfile{
    &BattleReelArray1, &BattleReelArray2, &BattleReelArray3, &BattleReelArray4, &BattleReelArray5};

// ---------------------------------------------------------------------------------------------
// Pay lines: one cell per reel, cell = row * 10 + reel (rows 0 top, 1 middle, 2 bottom; reels
// 0..4). Entry 0 belongs to no line.
using LineCells = std::array<std::uint16_t, kReels>;

namespace detail {
enum class LineRow : std::uint16_t { T = 0, M = 1, B = 2 };  // top, middle, bottom

constexpr LineCells line(LineRow r1, LineRow r2, LineRow r3, LineRow r4, LineRow r5) {
  const LineRow rows[kReels] = {r1, r2, r3, r4, r5};
  LineCells cells{};
  for (int reel = 0; reel < kReels; ++reel) {
    cells[reel] = static_cast<std::uint16_t>(static_cast<int>(rows[reel]) * 10 + reel);
  }
  return cells;
}

constexpr std::array<LineCells, kLines + 1> makeLineTable() {
  using enum LineRow;
  return {{
      {},                   // no line
      line(M, M, M, M, M),  // 1
      line(T, T, T, T, T),  // 2
      line(B, B, B, B, B),  // 3
      line(T, M, B, M, T),  // 4
      line(B, M, T, M, B),  // 5
      line(T, T, M, B, B),  // 6
      line(B, B, M, T, T),  // 7
      line(M, T, M, T, M),  // 8
      line(M, B, M, B, M),  // 9
      line(T, M, M, M, B),  // 10
      line(B, M, M, M, T),  // 11
      line(M, T, T, T, B),  // 12
      line(M, B, B, M, T),  // 13
      line(M, M, T, M, B),  // 14
      line(M, M, B, M, T),  // 15
      line(T, T, M, B, M),  // 16
      line(B, B, M, T, M),  // 17
      line(T, M, T, M, B),  // 18
      line(B, M, B, M, T),  // 19
      line(T, T, B, T, T),  // 20
      line(B, B, T, B, B),  // 21
      line(T, B, T, B, T),  // 22
      line(B, T, B, T, B),  // 23
      line(T, B, B, B, T),  // 24
      line(B, T, T, T, B),  // 25
      line(M, T, B, T, M),  // 26
      line(M, B, T, B, M),  // 27
      line(T, B, M, T, T),  // 28
      line(B, T, M, T, B),  // 29
      line(M, T, T, T, M),  // 30
  }};
}
}  // namespace detail

inline constexpr std::array<LineCells, kLines + 1> BattlePayTables = detail::makeLineTable();

// ---------------------------------------------------------------------------------------------
// Pay values per unit of bet per line: row = symbol 0..12, column = run of 1..5 symbols. Runs of
// one never pay; rows 0, 11 (wild) and 12 (bonus) are zero. The scatter, 13, has no row.
using PayRow = std::array<std::uint16_t, kReels>;
using PayTable = std::array<PayRow, kPayRows>;

namespace detail {
// A row as the pay sheet prints it: runs of 2 / 3 / 4 / 5.
constexpr PayRow pays(std::uint16_t two, std::uint16_t three, std::uint16_t four,
                      std::uint16_t five) {
  return {0, two, three, four, five};
}
}  // namespace detail

// clang-format off
inline constexpr PayTable BattleReturnToPlayers1{{
    {},                                // 0
    detail::pays(0, 200, 500, 2000),   // 1
    detail::pays(0, 100, 300, 1000),   // 2
    detail::pays(0,  80, 200,  500),   // 3
    detail::pays(0,  40, 150,  300),   // 4
    detail::pays(0,  30,  75,  250),   // 5
    detail::pays(0,  25,  50,  150),   // 6
    detail::pays(0,  20,  40,  100),   // 7
    detail::pays(0,  15,  25,   80),   // 8
    detail::pays(5,  10,  20,   50),   // 9
    detail::pays(3,   5,  15,   40),   // 10
    {}, {},                            // 11 wild, 12 bonus
}};
inline constexpr PayTable BattleReturnToPlayers2{{
    {},
    detail::pays(0, 200, 500, 2000),
    detail::pays(0, 150, 400, 1000),
    detail::pays(0,  50, 300,  800),
    detail::pays(0,  30, 250,  500),
    detail::pays(0,  25, 200,  300),
    detail::pays(0,  20, 100,  150),
    detail::pays(0,  15,  50,  100),
    detail::pays(0,  10,  40,   80),
    detail::pays(4,   5,  30,   50),
    detail::pays(3,   4,  20,   40),
    {}, {},
}};
inline constexpr PayTable BattleReturnToPlayers3{{
    {},
    detail::pays(0, 200, 500, 2000),
    detail::pays(0, 120, 400, 1000),
    detail::pays(0, 100, 300,  800),
    detail::pays(0,  50, 250,  500),
    detail::pays(0,  30, 200,  300),
    detail::pays(0,  20, 100,  150),
    detail::pays(0,  15,  50,  100),
    detail::pays(0,  10,  40,   80),
    detail::pays(4,   5,  30,   50),
    detail::pays(3,   4,  20,   40),
    {}, {},
}};
inline constexpr PayTable BattleReturnToPlayers4{{
    {},
    detail::pays(0, 200, 500, 2000),
    detail::pays(0, 150, 400, 1000),
    detail::pays(0,  75, 300,  800),
    detail::pays(0,  50, 250,  500),
    detail::pays(0,  30, 200,  300),
    detail::pays(0,  25, 100,  150),
    detail::pays(0,  20,  50,  100),
    detail::pays(0,  10,  40,   80),
    detail::pays(4,   5,  30,   50),
    detail::pays(3,   4,  20,   40),
    {}, {},
}};
// clang-format on

// What a machine number outside 1..4 pays: nothing.
inline constexpr PayTable ZeroPayTable{};

// ---------------------------------------------------------------------------------------------
// Bet per line by bet index 0..9.
using BetTable = std::array<int, kBetLevels>;
inline constexpr BetTable BetPerLineGold{1, 3, 5, 10, 30, 50, 100, 300, 500, 1000};
// The battle machine bets the same per line; give it values of its own here if that changes.
inline constexpr BetTable BattleBetPerLineArray = BetPerLineGold;

// Bet per line at a bet index; an index outside 0..9 reads the nearest end of the table.
constexpr int betPerLine(const BetTable& table, int betIndex) {
  return table[static_cast<std::size_t>(records::boundBetIndex(betIndex).value)];
}

// ---------------------------------------------------------------------------------------------
// How the lines are drawn over the reels: a colour and a polyline of `segments` + 1 points in
// screen pixels; unused point slots are zero. Record 0 is no line. The polylines do not
// everywhere pass through the cells that the line pays on.
struct LinePoint {
  int x = 0;
  int y = 0;
};

struct PayLineDrawing {
  int red = 0;
  int green = 0;
  int blue = 0;
  int segments = 0;
  std::array<LinePoint, 7> points{};
};
static_assert(sizeof(PayLineDrawing) == 18 * sizeof(std::int32_t));

namespace detail {
struct Colour {
  int red, green, blue;
};

constexpr PayLineDrawing drawing(Colour colour, std::initializer_list<LinePoint> points) {
  PayLineDrawing d{colour.red, colour.green, colour.blue, static_cast<int>(points.size()) - 1, {}};
  std::size_t i = 0;
  for (const LinePoint& p : points) d.points[i++] = p;
  return d;
}
}  // namespace detail

// clang-format off
inline constexpr std::array<PayLineDrawing, 26> PayLines{{
    {},
    detail::drawing({255, 255, 0}, {{53, 376}, {670, 376}}),  // 1
    detail::drawing({255, 0, 0}, {{53, 518}, {670, 518}}),  // 2
    detail::drawing({0, 255, 0}, {{53, 230}, {670, 230}}),  // 3
    detail::drawing({255, 0, 128}, {{53, 517}, {115, 517}, {375, 225}, {615, 517}, {672, 517}}),  // 4
    detail::drawing({0, 128, 0}, {{53, 225}, {115, 225}, {370, 518}, {615, 225}, {670, 225}}),  // 5
    detail::drawing({128, 0, 255}, {{53, 515}, {245, 515}, {490, 225}, {670, 225}, {670, 225}}),  // 6
    detail::drawing({255, 128, 255}, {{53, 225}, {245, 225}, {490, 515}, {670, 515}}),  // 7
    detail::drawing({64, 0, 64}, {{53, 360}, {115, 360}, {245, 515}, {370, 370}, {495, 510}, {610, 360}, {670, 360}}),  // 8
    detail::drawing({255, 128, 255}, {{53, 370}, {115, 370}, {240, 220}, {370, 370}, {490, 225}, {610, 368}, {670, 368}}),  // 9
    detail::drawing({128, 0, 0}, {{53, 518}, {115, 518}, {235, 376}, {490, 376}, {615, 230}, {670, 230}}),  // 10
    detail::drawing({128, 0, 128}, {{53, 230}, {115, 235}, {235, 376}, {490, 376}, {615, 518}, {670, 518}}),  // 11
    detail::drawing({255, 128, 64}, {{53, 376}, {115, 376}, {235, 518}, {490, 518}, {615, 230}, {670, 230}}),  // 12
    detail::drawing({255, 128, 0}, {{53, 376}, {115, 376}, {235, 230}, {490, 230}, {615, 518}, {670, 518}}),  // 13
    detail::drawing({0, 0, 255}, {{53, 376}, {235, 376}, {370, 518}, {615, 230}, {670, 230}}),  // 14
    detail::drawing({255, 0, 128}, {{53, 376}, {235, 376}, {370, 230}, {615, 518}, {670, 518}}),  // 15
    detail::drawing({0, 128, 255}, {{53, 518}, {235, 518}, {370, 376}, {670, 376}}),  // 16
    detail::drawing({192, 192, 192}, {{53, 230}, {235, 230}, {490, 518}, {615, 376}, {670, 376}}),  // 17
    detail::drawing({128, 128, 192}, {{53, 518}, {115, 518}, {235, 376}, {370, 518}, {615, 230}, {670, 230}}),  // 18
    detail::drawing({255, 128, 0}, {{53, 230}, {115, 230}, {235, 376}, {370, 230}, {615, 518}, {670, 518}}),  // 19
    detail::drawing({0, 255, 0}, {{53, 518}, {235, 518}, {370, 230}, {615, 518}, {670, 518}}),  // 20
    detail::drawing({0, 255, 128}, {{53, 230}, {370, 230}, {615, 518}, {670, 518}}),  // 21
    detail::drawing({255, 0, 0}, {{53, 518}, {115, 518}, {235, 230}, {370, 518}, {490, 230}, {615, 518}, {670, 518}}),  // 22
    detail::drawing({0, 0, 160}, {{53, 230}, {115, 230}, {235, 518}, {370, 230}, {490, 518}, {615, 230}, {670, 230}}),  // 23
    detail::drawing({0, 128, 192}, {{53, 518}, {115, 518}, {235, 230}, {490, 230}, {615, 518}, {670, 518}}),  // 24
    detail::drawing({255, 255, 0}, {{53, 230}, {115, 230}, {235, 518}, {490, 518}, {615, 230}, {670, 230}}),  // 25
}};
// clang-format on

// ---------------------------------------------------------------------------------------------
// The four machines (`SymbolType` 1..4): one mechanism, different lines, bets, pictures and pays.
struct MachineInfo {
  int maxLines;           // the line button wraps to 1 above this
  int entryLines;         // lines set when the machine is chosen in the lobby
  int entryBetIndex;      // bet index set when the machine is chosen in the lobby
  std::string_view logo;  // empty: draw no logo
  int symbolPictureBase;  // symbol s is drawn with "symbol%d.png" of base + s
  const PayTable* payTable;
  std::array<std::string_view, 3> payPages;  // pay-table popup pages 0..2
};

inline constexpr std::array<MachineInfo, kMachines> Machines{{
    {9,
     9,
     3,
     "main_mslogo.png",
     100,
     &BattleReturnToPlayers1,
     {"pay_01.png", "pay_02.png", "rules_01.png"}},
    {15,
     15,
     5,
     "main_jelogo.png",
     200,
     &BattleReturnToPlayers2,
     {"pay_03.png", "pay_04.png", "rules_02.png"}},
    {20,
     20,
     7,
     "main_rologo.png",
     300,
     &BattleReturnToPlayers3,
     {"pay_05.png", "pay_06.png", "rules_03.png"}},
    {25,
     25,
     9,
     "main_pologo.png",
     400,
     &BattleReturnToPlayers4,
     {"pay_07.png", "pay_08.png", "rules_04.png"}},
}};

// What a record naming no known machine plays on: machine 1's lines, bet and pictures, no logo,
// and a pay table that pays nothing.
inline constexpr MachineInfo UnknownMachine{
    9, 9, 3, "", 100, &ZeroPayTable, {"pay_01.png", "pay_02.png", "rules_01.png"}};

inline constexpr std::string_view kHelpPage = "help.png";
inline constexpr int kPayTablePages = 4;

constexpr bool isMachine(int symbolType) {
  return records::isMachineNumber(symbolType);
}

constexpr const MachineInfo& machineInfo(int symbolType) {
  return isMachine(symbolType) ? Machines[static_cast<std::size_t>(symbolType - 1)]
                               : UnknownMachine;
}

// Page 0..3 of the pay-table popup; any other number is taken modulo 4.
constexpr std::string_view payTablePage(const MachineInfo& machine, int page) {
  page %= kPayTablePages;
  if (page < 0) page += kPayTablePages;
  return page < 3 ? machine.payPages[static_cast<std::size_t>(page)] : kHelpPage;
}

}  // namespace machine
