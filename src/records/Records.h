#pragma once
// The three save records, byte for byte as they lie in their files.
//
// Each record is stored whole, with no header, version or checksum, so the in-memory layout *is*
// the file format: 32-bit little-endian integers, single bytes used as switches, NUL-terminated
// texts in fixed arrays, one 64-bit IEEE double. Every offset is pinned below at compile time;
// moving a field breaks every existing save file and must not compile.
//
// The records are loaded and saved with a plain byte copy. That is only right on a little-endian
// machine with IEEE doubles, which the asserts below demand. A big-endian port would have to
// byte-swap every integer and the double on read and on save instead of copying.
//
// Reserved bytes are named arrays so that a byte copy keeps whatever a file held there.
// Every field starts at zero, so `_filetag MyInfo;` and `_filetag MyInfo{};` are both a cleared
// record. Texts are read and written with the helpers of FieldText.h, which never run past a field.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace records {

static_assert(std::endian::native == std::endian::little,
              "records are byte copies of little-endian files; a big-endian build must swap bytes");
static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8,
              "nextBonusTime is stored as a 64-bit IEEE double");

// Player record, "Tindarels.dat". Scenes hold it as `MyInfo`.
struct _filetag {
  char userID[20]{};  // sent to the game server as userID
  char userName[20]{};
  std::int32_t coin{};
  std::int32_t spinCount{};
  double nextBonusTime{};  // seconds since 1970 at which the lobby's timed bonus may be collected
  std::int32_t gold{};
  std::int32_t WinGold{};  // win of the last free-play spin, the stake of the card game
  std::uint8_t effectOn{};
  std::uint8_t musicOn{};
  std::uint8_t notifyOn{};
  std::uint8_t reserved67[5]{};
  std::int32_t lineCount{};  // 1..most lines of the machine; distrust it, see Bounds.h
  std::int32_t betIndex{};   // 0..9; distrust it, see Bounds.h
  std::uint8_t treasureVisited{};
  std::uint8_t autoSpin{};
  std::uint8_t reserved82[2]{};
  std::int32_t SymbolType{};  // machine 1..4
  std::int32_t freeSpins{};
  char birthYear[5]{};
  std::uint8_t userSex{};
  std::uint8_t registered{};
  std::uint8_t reserved99[5]{};
};

// Battle record, "TindarelBattle.dat": the one battle in progress. Scenes hold it as `BattleInfo`.
// The type keeps the name the game's code has always used for it; it lives in our namespace.
struct _Battletag {   // NOLINT(bugprone-reserved-identifier)
  char userID[20]{};  // copy of the player's userID
  std::uint8_t reserved20[40]{};
  char uniqueID[20]{};  // the server's identifier of the battle
  std::int32_t battleCoin{};
  std::int32_t battleSpins{};
  std::int32_t gold{};  // the battle score
  std::int32_t freeSpins{};
  std::uint8_t autoSpin{};
  std::uint8_t reserved97[3]{};
  std::int32_t battleWinGold{};
  std::uint32_t userStartTime{};  // the battle's *end* time, seconds since 1970
  std::int32_t SymbolType{};
  std::int32_t maxPlayers{};  // 2, 5 or 10
  std::int32_t lineCount{};
  std::int32_t Bet{};     // index into the battle bet table
  std::uint8_t Battle{};  // 1 = re-entered after a battle bonus game
  std::uint8_t reserved125[3]{};
  std::int32_t status{};  // next game-server request: 1 open, 2 report score, 3 close
  std::int32_t buyIn{};
};

// One row of a battle standing, texts as received from the server.
struct RankingPlayer {
  char userID[20]{};
  char userName[36]{};
  char score[12]{};
};

// The standing of one battle; also the battle machine's live standing.
struct RankingInfo {
  RankingPlayer Player[10]{};
  char userID[40]{};  // the local player's identifier
  char uniqueID[20]{};
  std::int32_t SymbolType{};
  std::int32_t maxPlayers{};
  std::int32_t playerCount{};  // rows of the last standing received; distrust it, see Bounds.h
  std::int32_t buyIn{};
  std::int32_t myRank{};  // 0-based place of the local player
  std::uint8_t reserved760[4]{};
  std::uint8_t prizeTaken{};
  std::uint8_t reserved765[3]{};
  std::uint32_t userStartTime{};  // the battle's end time
  std::uint8_t reserved772[4]{};
};

// Battle history, "TindarelRankingInfoResult.dat": the last 20 battles in a ring (History.h).
// Scenes hold it as `RankingInfoResult`.
struct _rankingResult {
  std::int32_t count{};  // newest entry, 0 (empty) or 1..20; entry 0 is never used
  RankingInfo Rank[21]{};
};

// ---- The file format, pinned ------------------------------------------------------------------

template <class Record>
inline constexpr bool kIsFileRecord =
    std::is_trivially_copyable_v<Record>&& std::is_standard_layout_v<Record>;

static_assert(kIsFileRecord<_filetag> && kIsFileRecord<_Battletag> && kIsFileRecord<RankingInfo> &&
              kIsFileRecord<_rankingResult>);

static_assert(sizeof(_filetag) == 104);
static_assert(offsetof(_filetag, userID) == 0);
static_assert(offsetof(_filetag, userName) == 20);
static_assert(offsetof(_filetag, coin) == 40);
static_assert(offsetof(_filetag, spinCount) == 44);
static_assert(offsetof(_filetag, nextBonusTime) == 48);
static_assert(offsetof(_filetag, gold) == 56);
static_assert(offsetof(_filetag, WinGold) == 60);
static_assert(offsetof(_filetag, effectOn) == 64);
static_assert(offsetof(_filetag, musicOn) == 65);
static_assert(offsetof(_filetag, notifyOn) == 66);
static_assert(offsetof(_filetag, reserved67) == 67);
static_assert(offsetof(_filetag, lineCount) == 72);
static_assert(offsetof(_filetag, betIndex) == 76);
static_assert(offsetof(_filetag, treasureVisited) == 80);
static_assert(offsetof(_filetag, autoSpin) == 81);
static_assert(offsetof(_filetag, reserved82) == 82);
static_assert(offsetof(_filetag, SymbolType) == 84);
static_assert(offsetof(_filetag, freeSpins) == 88);
static_assert(offsetof(_filetag, birthYear) == 92);
static_assert(offsetof(_filetag, userSex) == 97);
static_assert(offsetof(_filetag, registered) == 98);
static_assert(offsetof(_filetag, reserved99) == 99);

static_assert(sizeof(_Battletag) == 136);
static_assert(offsetof(_Battletag, userID) == 0);
static_assert(offsetof(_Battletag, reserved20) == 20);
static_assert(offsetof(_Battletag, uniqueID) == 60);
static_assert(offsetof(_Battletag, battleCoin) == 80);
static_assert(offsetof(_Battletag, battleSpins) == 84);
static_assert(offsetof(_Battletag, gold) == 88);
static_assert(offsetof(_Battletag, freeSpins) == 92);
static_assert(offsetof(_Battletag, autoSpin) == 96);
static_assert(offsetof(_Battletag, reserved97) == 97);
static_assert(offsetof(_Battletag, battleWinGold) == 100);
static_assert(offsetof(_Battletag, userStartTime) == 104);
static_assert(offsetof(_Battletag, SymbolType) == 108);
static_assert(offsetof(_Battletag, maxPlayers) == 112);
static_assert(offsetof(_Battletag, lineCount) == 116);
static_assert(offsetof(_Battletag, Bet) == 120);
static_assert(offsetof(_Battletag, Battle) == 124);
static_assert(offsetof(_Battletag, reserved125) == 125);
static_assert(offsetof(_Battletag, status) == 128);
static_assert(offsetof(_Battletag, buyIn) == 132);

static_assert(sizeof(RankingPlayer) == 68);
static_assert(offsetof(RankingPlayer, userID) == 0);
static_assert(offsetof(RankingPlayer, userName) == 20);
static_assert(offsetof(RankingPlayer, score) == 56);

static_assert(sizeof(RankingInfo) == 776);
static_assert(offsetof(RankingInfo, Player) == 0);
static_assert(offsetof(RankingInfo, userID) == 680);
static_assert(offsetof(RankingInfo, uniqueID) == 720);
static_assert(offsetof(RankingInfo, SymbolType) == 740);
static_assert(offsetof(RankingInfo, maxPlayers) == 744);
static_assert(offsetof(RankingInfo, playerCount) == 748);
static_assert(offsetof(RankingInfo, buyIn) == 752);
static_assert(offsetof(RankingInfo, myRank) == 756);
static_assert(offsetof(RankingInfo, reserved760) == 760);
static_assert(offsetof(RankingInfo, prizeTaken) == 764);
static_assert(offsetof(RankingInfo, reserved765) == 765);
static_assert(offsetof(RankingInfo, userStartTime) == 768);
static_assert(offsetof(RankingInfo, reserved772) == 772);

static_assert(sizeof(_rankingResult) == 16300);
static_assert(offsetof(_rankingResult, count) == 0);
static_assert(offsetof(_rankingResult, Rank) == 4);

}  // namespace records
