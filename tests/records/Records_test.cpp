// The three record files, byte for byte. Each fixture is built here from the file layout alone
// (little-endian integers written by hand at their offsets), then read through FileOperation,
// checked field by field, saved back and compared with the fixture: a moved field, a wrong width
// or a reserved byte that is not preserved each break one of these.

#include "records/Records.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "TestFiles.h"
#include "engine/io/Log.h"
#include "records/FieldText.h"
#include "records/FileOperation.h"

namespace records {
namespace {

using testing::fileBytes;
using testing::ScratchDirectory;
using testing::writeFileBytes;

// A file image built byte by byte, without the code under test.
template <std::size_t N>
class FileImage {
 public:
  // Returns the image so that writes chain. The value is cut to its low eight bits, and at()
  // throws when an offset lies at or past N, so a fixture cannot write outside its file size.
  FileImage& u8(std::size_t at, unsigned value) {
    bytes_.at(at) = static_cast<unsigned char>(value);
    return *this;
  }
  // Lowest byte first, whatever the host's byte order: 500 is 0x1F4, so le32(40, 500) puts F4 01
  // 00 00 at offsets 40 to 43.
  FileImage& le32(std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) u8(at + i, (value >> (8 * i)) & 0xFFu);
    return *this;
  }
  FileImage& le64(std::size_t at, std::uint64_t value) {
    for (std::size_t i = 0; i < 8; ++i)
      u8(at + i, static_cast<unsigned>((value >> (8 * i)) & 0xFFu));
    return *this;
  }
  // Writes the characters alone, with no terminator. Any zero after a text comes from the zeroed
  // array, so a text may also fill its field to the last byte.
  FileImage& text(std::size_t at, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) u8(at + i, static_cast<unsigned char>(text[i]));
    return *this;
  }
  // Distinct non-zero bytes, so a reserved area that is dropped or shifted shows.
  FileImage& pattern(std::size_t at, std::size_t count, unsigned first) {
    // pattern(67, 5, 0xA1) gives A1 A2 A3 A4 A5 at offsets 67 to 71.
    for (std::size_t i = 0; i < count; ++i) u8(at + i, first + i);
    return *this;
  }
  std::vector<unsigned char> bytes() const { return {bytes_.begin(), bytes_.end()}; }

 private:
  // Starts as all zeros, so each offset a fixture does not write is expected to be zero in the
  // saved file too.
  std::array<unsigned char, N> bytes_{};
};

// The conversion is modulo 2^32, which gives the two's complement bits: -25 becomes 0xFFFFFFE7,
// stored as E7 FF FF FF.
constexpr std::uint32_t le32Of(std::int32_t value) {
  return static_cast<std::uint32_t>(value);
}

class RecordFiles : public ::testing::Test {
 protected:
  void SetUp() override { engine::setLogToStderr(false); }
  // Must stay declared before files, whose initializer calls dir.writable(). Members are destroyed
  // in reverse order, so the folder is removed only after files is gone.
  ScratchDirectory dir;
  FileOperation files{dir.writable()};
};

TEST_F(RecordFiles, PlayerRecordMatchesItsFileByteForByte) {
  // Has a fractional part, so going through an integer or a float on the way would change the
  // bits.
  const double bonusTime = 1.7e9 + 0.123;
  FileImage<104> image;
  image.text(0, "70000000047")
      .text(20, "Mireille")
      .le32(40, 500)
      .le32(44, 7)
      .le64(48, std::bit_cast<std::uint64_t>(bonusTime))
      .le32(56, 1234567)
      .le32(60, le32Of(-25))
      .u8(64, 1)
      .u8(65, 0)
      .u8(66, 1)
      .pattern(67, 5, 0xA1)
      .le32(72, 25)
      .le32(76, 9)
      .u8(80, 1)
      .u8(81, 1)
      .pattern(82, 2, 0xB1)
      .le32(84, 4)
      .le32(88, 10)
      .text(92, "1990")
      .u8(97, 2)
      .u8(98, 1)
      .pattern(99, 5, 0xC1);
  writeFileBytes(dir.file("Tindarels.dat"), image.bytes());

  _filetag info{};
  ASSERT_TRUE(files.readFile(info));
  EXPECT_EQ(fieldText(info.userID), "70000000047");
  EXPECT_EQ(fieldText(info.userName), "Mireille");
  EXPECT_EQ(info.coin, 500);
  EXPECT_EQ(info.spinCount, 7);
  // Compares the bits rather than the values, as the record has to keep the exact eight bytes.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(info.nextBonusTime),
            std::bit_cast<std::uint64_t>(bonusTime));
  EXPECT_EQ(info.gold, 1234567);
  EXPECT_EQ(info.WinGold, -25);
  EXPECT_EQ(info.effectOn, 1);
  EXPECT_EQ(info.musicOn, 0);
  EXPECT_EQ(info.notifyOn, 1);
  EXPECT_EQ(info.lineCount, 25);
  EXPECT_EQ(info.betIndex, 9);
  EXPECT_EQ(info.treasureVisited, 1);
  EXPECT_EQ(info.autoSpin, 1);
  EXPECT_EQ(info.SymbolType, 4);
  EXPECT_EQ(info.freeSpins, 10);
  EXPECT_EQ(fieldText(info.birthYear), "1990");
  EXPECT_EQ(info.userSex, 2);
  EXPECT_EQ(info.registered, 1);

  // Without this removal a save that wrote nothing would leave the fixture in place, and the
  // comparison below would still pass.
  std::filesystem::remove(dir.file("Tindarels.dat"));
  ASSERT_TRUE(files.saveFile(info));
  // The pattern bytes have no field check above. Only this comparison shows that they went through
  // info and back to their old offsets.
  EXPECT_EQ(fileBytes(dir.file("Tindarels.dat")), image.bytes());
}

TEST_F(RecordFiles, BattleRecordMatchesItsFileByteForByte) {
  // The patterns at 20 to 59, 97 to 99 and 125 to 127 lie between the checked fields. They are
  // covered by the final comparison with the saved file alone.
  FileImage<136> image;
  image.text(0, "70000000047")
      .pattern(20, 40, 0x30)
      .text(60, "b-20240303-0042")
      .le32(80, 480)
      .le32(84, 3)
      .le32(88, 98765)
      .le32(92, 2)
      .u8(96, 1)
      .pattern(97, 3, 0xA1)
      .le32(100, 1500)
      .le32(104, 0xF0000001u)  // above INT32_MAX: the end time is unsigned
      .le32(108, 3)
      .le32(112, 10)
      .le32(116, 20)
      .le32(120, 9)
      .u8(124, 1)
      .pattern(125, 3, 0xB1)
      .le32(128, 2)
      .le32(132, 10000);
  writeFileBytes(dir.file("TindarelBattle.dat"), image.bytes());

  _Battletag info{};
  ASSERT_TRUE(files.readBattleFile(info));
  EXPECT_EQ(fieldText(info.userID), "70000000047");
  EXPECT_EQ(fieldText(info.uniqueID), "b-20240303-0042");
  EXPECT_EQ(info.battleCoin, 480);
  EXPECT_EQ(info.battleSpins, 3);
  EXPECT_EQ(info.gold, 98765);
  EXPECT_EQ(info.freeSpins, 2);
  EXPECT_EQ(info.autoSpin, 1);
  EXPECT_EQ(info.battleWinGold, 1500);
  EXPECT_EQ(info.userStartTime, 0xF0000001u);
  EXPECT_EQ(info.SymbolType, 3);
  EXPECT_EQ(info.maxPlayers, 10);
  EXPECT_EQ(info.lineCount, 20);
  EXPECT_EQ(info.Bet, 9);
  EXPECT_EQ(info.Battle, 1);
  EXPECT_EQ(info.status, 2);
  EXPECT_EQ(info.buyIn, 10000);

  std::filesystem::remove(dir.file("TindarelBattle.dat"));
  ASSERT_TRUE(files.saveBattleFile(info));
  EXPECT_EQ(fileBytes(dir.file("TindarelBattle.dat")), image.bytes());
}

TEST_F(RecordFiles, HistoryMatchesItsFileByteForByte) {
  constexpr std::size_t kEntry = 776;
  // The entries follow a four-byte count, so rank(1) is 780 and rank(20) is 15524. Index 0 has its
  // place in the file as well.
  constexpr auto rank = [](std::size_t k) { return 4 + kEntry * k; };
  // Ten rows of 68 bytes end at 680, which is where the entry's own userID begins.
  constexpr auto row = [](std::size_t r) { return 68 * r; };
  FileImage<16300> image;
  image.le32(0, 20);
  // Entry 1 gets the full set of fields, with its first and last player rows filled to pin the row
  // size. Entry 0 stays zero.
  const std::size_t first = rank(1);
  image.text(first + row(0) + 0, "id1")
      .text(first + row(0) + 20, "Ann")
      .text(first + row(0) + 56, "1200")
      .text(first + row(9) + 0, "id10")
      .text(first + row(9) + 20, "a name of exactly thirty-five bytes")
      .text(first + row(9) + 56, "123456789012")  // fills the field: no terminator
      .text(first + 680, "70000000047")
      .text(first + 720, "b-20240303-0042")
      .le32(first + 740, 2)
      .le32(first + 744, 5)
      .le32(first + 748, 3)
      .le32(first + 752, 5000)
      .le32(first + 756, 0)
      .pattern(first + 760, 4, 0xA1)
      .u8(first + 764, 1)
      .pattern(first + 765, 3, 0xB1)
      .le32(first + 768, 1709474709)
      .pattern(first + 772, 4, 0xC1);
  // An error in the entry size adds up over the entries, so values in the last one show a wrong
  // stride that entry 1 could miss.
  const std::size_t last = rank(20);
  image.le32(last + 752, 777).le32(last + 768, 0xFFFFFFFFu).pattern(last + 772, 4, 0xD1);
  // Checks the fixture's own arithmetic: 15524 + 776 is 16300, so entry 20 ends exactly at the end
  // of the file.
  ASSERT_EQ(last + kEntry, 16300u);
  writeFileBytes(dir.file("TindarelRankingInfoResult.dat"), image.bytes());

  _rankingResult history{};
  ASSERT_TRUE(files.readRankingInfoResultFile(history));
  EXPECT_EQ(history.count, 20);
  const RankingInfo& entry = history.Rank[1];
  EXPECT_EQ(fieldText(entry.Player[0].userID), "id1");
  EXPECT_EQ(fieldText(entry.Player[0].userName), "Ann");
  EXPECT_EQ(fieldText(entry.Player[0].score), "1200");
  EXPECT_EQ(fieldText(entry.Player[9].userID), "id10");
  EXPECT_EQ(fieldText(entry.Player[9].userName), "a name of exactly thirty-five bytes");
  // The byte after this score is the first of entry.userID. A read that looked for a terminator
  // instead of stopping at twelve bytes would run on into "70000000047".
  EXPECT_EQ(fieldText(entry.Player[9].score), "123456789012");
  EXPECT_EQ(fieldText(entry.userID), "70000000047");
  EXPECT_EQ(fieldText(entry.uniqueID), "b-20240303-0042");
  EXPECT_EQ(entry.SymbolType, 2);
  EXPECT_EQ(entry.maxPlayers, 5);
  EXPECT_EQ(entry.playerCount, 3);
  EXPECT_EQ(entry.buyIn, 5000);
  EXPECT_EQ(entry.myRank, 0);
  EXPECT_EQ(entry.prizeTaken, 1);
  EXPECT_EQ(entry.userStartTime, 1709474709u);
  EXPECT_EQ(history.Rank[20].buyIn, 777);
  EXPECT_EQ(history.Rank[20].userStartTime, 0xFFFFFFFFu);

  std::filesystem::remove(dir.file("TindarelRankingInfoResult.dat"));
  ASSERT_TRUE(files.saveRankingInfoResultFile(history));
  EXPECT_EQ(fileBytes(dir.file("TindarelRankingInfoResult.dat")), image.bytes());
}

// The bonus time must come back bit for bit, whatever the double holds.
TEST_F(RecordFiles, NextBonusTimeSurvivesASaveAndAReadBitForBit) {
  // Values that a conversion or an ordinary comparison can hide: -0.0 equals 0.0 and differs only
  // in the sign bit, the smallest denormal has just its lowest bit set, and a NaN is unequal even
  // to itself.
  const std::uint64_t cases[] = {
      std::bit_cast<std::uint64_t>(1.7e9 + 0.123), std::bit_cast<std::uint64_t>(-0.0),
      std::bit_cast<std::uint64_t>(std::numeric_limits<double>::denorm_min()),
      0x7FF80000DEADBEEFull,  // a quiet NaN with a payload
  };
  for (const std::uint64_t bits : cases) {
    SCOPED_TRACE(bits);
    _filetag saved{};
    saved.nextBonusTime = std::bit_cast<double>(bits);
    // From the second pass on, this saves over the file of the pass before. The cases all differ,
    // so a stale file fails the check of the stored bits.
    ASSERT_TRUE(files.saveFile(saved));

    const std::vector<unsigned char> bytes = fileBytes(dir.file("Tindarels.dat"));
    ASSERT_EQ(bytes.size(), 104u);
    std::uint64_t stored = 0;
    // Rebuilds the number from offsets 48 to 55 by hand, since a save and a read that shared the
    // same mistake would cancel out. Each byte is widened to 64 bits first, because the shift goes
    // up to 56.
    for (std::size_t i = 0; i < 8; ++i) stored |= std::uint64_t{bytes[48 + i]} << (8 * i);
    EXPECT_EQ(stored, bits);

    // A fresh zeroed record, so the bits compared below can come only from the file and not from
    // saved.
    _filetag read{};
    ASSERT_TRUE(files.readFile(read));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(read.nextBonusTime), bits);
  }
}

}  // namespace
}  // namespace records
