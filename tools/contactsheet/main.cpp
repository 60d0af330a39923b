// Helpers of scripts/contact-sheet.sh, which shows every screen of the game.
//
//   tindarels_sheet player  FILE FIELD=VALUE ...   writes a player record
//   tindarels_sheet battle  FILE FIELD=VALUE ...   writes a battle record
//   tindarels_sheet history FILE FIELD=VALUE ...   writes a battle history:
//        count=N, then entry=K starts entry K; the fields after it and each
//        player=ID,NAME,SCORE (a standing row) belong to that entry
//   tindarels_sheet overview [--small] OUT.png COLUMNS PICTURE.png ...
//        one picture of all the screens, each reduced to a fifth (a sixth, in
//        fewer shades, with --small) and captioned with its file name
//        (without the folder and ".png")
//
// Fields not named stay zero, as in a record the game has never written. A
// field name the record lacks, a value that is not a number or a text too long
// for its field is an error (exit 2), so a typo in the script cannot pass
// unseen as a zero.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "records/Records.h"

namespace {

using records::_Battletag;
using records::_filetag;
using records::_rankingResult;
using records::RankingInfo;

// Says how setField turns a VALUE into bytes. It stores by kind and not by member size, so the
// kind must match the member's real type; the size is consulted only for Text.
enum class Kind { Int32, UInt32, Double, Byte, Text };

// Describes a member by its place in the record and not by a typed pointer, so one setField can
// serve every record type.
struct Field {
  std::string_view name;
  std::size_t offset;
  std::size_t size;
  Kind kind;
};

// The member's own name becomes the name used on the command line, and place and size come from
// the struct, so they follow a change of layout at the next build. The kind is chosen by hand and
// has to be kept in step with the member's type.
#define FIELD(Record, member, kind)                                       \
  Field {                                                                 \
#member, offsetof(Record, member), sizeof(Record::member), Kind::kind \
  }

// These are the only names the player command accepts. A new member of the record must be listed
// here before the script can set it.
constexpr Field kPlayerFields[] = {
    FIELD(_filetag, userID, Text),          FIELD(_filetag, userName, Text),
    FIELD(_filetag, coin, Int32),           FIELD(_filetag, spinCount, Int32),
    FIELD(_filetag, nextBonusTime, Double), FIELD(_filetag, gold, Int32),
    FIELD(_filetag, WinGold, Int32),        FIELD(_filetag, effectOn, Byte),
    FIELD(_filetag, musicOn, Byte),         FIELD(_filetag, notifyOn, Byte),
    FIELD(_filetag, lineCount, Int32),      FIELD(_filetag, betIndex, Int32),
    FIELD(_filetag, treasureVisited, Byte), FIELD(_filetag, autoSpin, Byte),
    FIELD(_filetag, SymbolType, Int32),     FIELD(_filetag, freeSpins, Int32),
    FIELD(_filetag, birthYear, Text),       FIELD(_filetag, userSex, Byte),
    FIELD(_filetag, registered, Byte),
};

// Every number passes through a double on its way in, which holds any 32-bit integer exactly, so a
// large userStartTime loses nothing.
constexpr Field kBattleFields[] = {
    FIELD(_Battletag, userID, Text),
    FIELD(_Battletag, uniqueID, Text),
    FIELD(_Battletag, battleCoin, Int32),
    FIELD(_Battletag, battleSpins, Int32),
    FIELD(_Battletag, gold, Int32),
    FIELD(_Battletag, freeSpins, Int32),
    FIELD(_Battletag, autoSpin, Byte),
    FIELD(_Battletag, battleWinGold, Int32),
    FIELD(_Battletag, userStartTime, UInt32),
    FIELD(_Battletag, SymbolType, Int32),
    FIELD(_Battletag, maxPlayers, Int32),
    FIELD(_Battletag, lineCount, Int32),
    FIELD(_Battletag, Bet, Int32),
    FIELD(_Battletag, Battle, Byte),
    FIELD(_Battletag, status, Int32),
    FIELD(_Battletag, buyIn, Int32),
};

// Fields of one history entry. The names count, entry and player are missing because history()
// takes them out before it looks here.
constexpr Field kEntryFields[] = {
    FIELD(RankingInfo, userID, Text),          FIELD(RankingInfo, uniqueID, Text),
    FIELD(RankingInfo, SymbolType, Int32),     FIELD(RankingInfo, maxPlayers, Int32),
    FIELD(RankingInfo, playerCount, Int32),    FIELD(RankingInfo, buyIn, Int32),
    FIELD(RankingInfo, myRank, Int32),         FIELD(RankingInfo, prizeTaken, Byte),
    FIELD(RankingInfo, userStartTime, UInt32),
};

#undef FIELD

// Succeeds only if the whole text was used: "12" gives 12, while "12x", "+5" and an empty text all
// fail.
bool parseNumber(std::string_view text, double& out) {
  // from_chars for double: no locale, no trailing garbage.
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// The text must be shorter than the field: a field of 4 bytes takes "abc" but refuses "abcd". A
// refused text leaves the field as it was.
bool putText(std::byte* at, std::size_t size, std::string_view text) {
  if (text.size() >= size) return false;  // a NUL must fit
  // The record is later written byte for byte, so the tail of an earlier, longer value would reach
  // the file if the field were not cleared first.
  std::memset(at, 0, size);
  std::memcpy(at, text.data(), text.size());
  return true;
}

// Sets `name` = `value` in the record at `base`; false with a message when it cannot.
template <std::size_t N>
bool setField(std::byte* base, const Field (&fields)[N], std::string_view name,
              std::string_view value) {
  // The search runs through the whole table without stopping at a match, which gives the right
  // field as long as the names in one table differ.
  const Field* field = nullptr;
  for (const Field& f : fields)
    if (f.name == name) field = &f;
  if (!field) {
    // The name ends at the '=' inside the argument and not at a NUL, so its length has to be
    // passed along when printing.
    std::fprintf(stderr, "tindarels_sheet: no field '%.*s'\n", static_cast<int>(name.size()),
                 name.data());
    return false;
  }
  std::byte* at = base + field->offset;
  if (field->kind == Kind::Text) {
    if (putText(at, field->size, value)) return true;
    std::fprintf(stderr, "tindarels_sheet: '%.*s' is too long for %.*s\n",
                 static_cast<int>(value.size()), value.data(), static_cast<int>(name.size()),
                 name.data());
    return false;
  }
  // The number is checked before anything is stored, so a bad value leaves the record unchanged.
  double number = 0;
  if (!parseNumber(value, number)) {
    std::fprintf(stderr, "tindarels_sheet: %.*s=%.*s is not a number\n",
                 static_cast<int>(name.size()), name.data(), static_cast<int>(value.size()),
                 value.data());
    return false;
  }
  // The casts drop a fraction, so 2.9 is stored as 2. The value is copied with memcpy because `at`
  // is a plain byte address inside the record.
  switch (field->kind) {
    case Kind::Int32: {
      const auto v = static_cast<std::int32_t>(number);
      std::memcpy(at, &v, sizeof v);
      break;
    }
    case Kind::UInt32: {
      const auto v = static_cast<std::uint32_t>(number);
      std::memcpy(at, &v, sizeof v);
      break;
    }
    case Kind::Byte: {
      const auto v = static_cast<std::uint8_t>(number);
      std::memcpy(at, &v, sizeof v);
      break;
    }
    // Text has already returned above, so what is left here is Double, which needs no conversion.
    default:
      std::memcpy(at, &number, sizeof number);
      break;
  }
  return true;
}

// Splits at the first '=', so a value may hold more of them: "userName=a=b" gives the value "a=b".
// With "coin=" the value is empty, which a text field accepts and a number field refuses. Both
// views point into the argument.
bool splitPair(std::string_view arg, std::string_view& name, std::string_view& value) {
  const std::size_t eq = arg.find('=');
  if (eq == std::string_view::npos) {
    std::fprintf(stderr, "tindarels_sheet: '%.*s' is not FIELD=VALUE\n",
                 static_cast<int>(arg.size()), arg.data());
    return false;
  }
  name = arg.substr(0, eq);
  value = arg.substr(eq + 1);
  return true;
}

// Writes the object's memory as it stands, padding included, so the file is exactly sizeof(Record)
// bytes long and Record must be a plain struct without pointers of its own. A failed open also
// ends in the message, because writing to an unopened stream sets its error state.
template <class Record>
bool writeRecord(const char* path, const Record& record) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&record), sizeof record);
  if (out) return true;
  std::fprintf(stderr, "tindarels_sheet: cannot write %s\n", path);
  return false;
}

// Applies the arguments in order, so a field given twice keeps its last value. The file is opened
// only after all of them were accepted; a bad argument (2) therefore leaves an existing file
// alone, and 1 means that the writing failed.
template <class Record, std::size_t N>
int simpleRecord(const char* path, const Field (&fields)[N], int argc, char** argv) {
  Record record{};
  for (int i = 0; i < argc; ++i) {
    std::string_view name, value;
    if (!splitPair(argv[i], name, value) ||
        !setField(reinterpret_cast<std::byte*>(&record), fields, name, value))
      return 2;
  }
  return writeRecord(path, record) ? 0 : 1;
}

// Splits at the first two commas only. "7,Ann,1,200" gives the ID "7", the name "Ann" and the
// score "1,200", so a score may contain a comma but a name may not.
bool addPlayer(RankingInfo& entry, std::string_view row) {
  const std::size_t a = row.find(',');
  // A missing first comma makes b npos as well, so the one test below covers both missing commas.
  const std::size_t b = a == std::string_view::npos ? a : row.find(',', a + 1);
  if (b == std::string_view::npos) {
    std::fprintf(stderr, "tindarels_sheet: player=%.*s is not ID,NAME,SCORE\n",
                 static_cast<int>(row.size()), row.data());
    return false;
  }
  for (records::RankingPlayer& p : entry.Player) {
    // A non-empty ID is what marks a slot as taken. The entry starts zeroed, so the rows fill the
    // slots in the order given.
    if (p.userID[0] != '\0') continue;
    auto* base = reinterpret_cast<std::byte*>(&p);
    if (putText(base + offsetof(records::RankingPlayer, userID), sizeof p.userID,
                row.substr(0, a)) &&
        putText(base + offsetof(records::RankingPlayer, userName), sizeof p.userName,
                row.substr(a + 1, b - a - 1)) &&
        putText(base + offsetof(records::RankingPlayer, score), sizeof p.score, row.substr(b + 1)))
      return true;
    // The slot may be half filled by now, which does no harm: history() gives up without writing
    // the record.
    std::fprintf(stderr, "tindarels_sheet: player=%.*s: a text is too long\n",
                 static_cast<int>(row.size()), row.data());
    return false;
  }
  std::fprintf(stderr, "tindarels_sheet: a standing holds 10 players\n");
  return false;
}

// Works through the arguments with `entry` as the current target. Naming an earlier entry again
// goes on filling it, since nothing is cleared on the way. The count is stored as given and not
// derived from the entries named.
int history(const char* path, int argc, char** argv) {
  static _rankingResult record;  // 16 KB: not on the stack
  record = {};
  RankingInfo* entry = nullptr;
  for (int i = 0; i < argc; ++i) {
    std::string_view name, value;
    if (!splitPair(argv[i], name, value)) return 2;
    double number = 0;
    if (name == "count" || name == "entry") {
      if (!parseNumber(value, number) || number < 0 || number > 20) {
        std::fprintf(stderr, "tindarels_sheet: %s needs 0..20\n", argv[i]);
        return 2;
      }
      if (name == "count") {
        record.count = static_cast<std::int32_t>(number);
      } else {
        entry = &record.Rank[static_cast<int>(number)];
      }
      continue;
    }
    // Until the first entry=K there is no target for a field; count was handled above and may come
    // first.
    if (!entry) {
      std::fprintf(stderr, "tindarels_sheet: %s comes before any entry=K\n", argv[i]);
      return 2;
    }
    if (name == "player") {
      if (!addPlayer(*entry, value)) return 2;
      continue;
    }
    if (!setField(reinterpret_cast<std::byte*>(entry), kEntryFields, name, value)) return 2;
  }
  return writeRecord(path, record) ? 0 : 1;
}

// ---- overview -----------------------------------------------------------------------------

int gShrink = 5;  // 720 x 1280 screens become 144 x 256; "overview --small" uses 6
// Set, like gShrink, by main before overview() starts; shrinkInto reads both for every picture.
bool gPosterise = false;
// Height of the strip under each picture. The text starts 3 pixels into it, which leaves 19 for
// the letters.
constexpr int kCaption = 22;
// Lies between the cells and also around the sheet, so N columns need N + 1 gaps.
constexpr int kGap = 8;

// The picture reduced by gShrink by averaging each gShrink x gShrink block.
void shrinkInto(SDL_Surface* screen, SDL_Surface* sheet, int left, int top) {
  // Rounds down just as the cell size in overview() does, so the result fills its cell exactly.
  // With a shrink of 6, 1280 rows give 213, and the last 2 rows of the screen are left out.
  const int w = screen->w / gShrink;
  const int h = screen->h / gShrink;
  for (int y = 0; y < h; ++y) {
    // Rows are stepped by pitch, since a surface may pad them. The factor 4 relies on both
    // surfaces being RGBA32.
    auto* out = static_cast<Uint8*>(sheet->pixels) + (top + y) * sheet->pitch + left * 4;
    for (int x = 0; x < w; ++x) {
      unsigned sum[3] = {0, 0, 0};
      for (int dy = 0; dy < gShrink; ++dy) {
        const auto* in = static_cast<const Uint8*>(screen->pixels) +
                         (y * gShrink + dy) * screen->pitch + x * gShrink * 4;
        for (int dx = 0; dx < gShrink; ++dx)
          for (int c = 0; c < 3; ++c) sum[c] += in[dx * 4 + c];
      }
      for (int c = 0; c < 3; ++c) {
        // With gPosterise a mean of 100 becomes 96 + 8 = 104, the middle of its band 96..111. That
        // leaves 16 levels per channel, from 8 to 248.
        const unsigned v = sum[c] / static_cast<unsigned>(gShrink * gShrink);
        // Fewer shades compress far better (the sea is noise to a PNG coder) and look the same
        // at this size.
        out[x * 4 + c] = static_cast<Uint8>(gPosterise ? std::min(255u, (v & ~15u) + 8u) : v);
      }
      out[x * 4 + 3] = 255;
    }
  }
}

// "out/shop.png" becomes "shop". The ending is matched in lower case only, so "shop.PNG" keeps it.
std::string captionOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (path.ends_with(".png")) path.remove_suffix(4);
  return std::string(path);
}

// A picture that cannot be used does not stop the run: its cell stays in the background colour,
// the sheet is still written, and the result is 1.
int overview(const char* outPath, int columns, int argc, char** argv) {
  if (columns < 1 || argc < 1) {
    std::fprintf(stderr, "tindarels_sheet: overview needs COLUMNS >= 1 and pictures\n");
    return 2;
  }
  if (TTF_Init() != 0) {
    std::fprintf(stderr, "tindarels_sheet: no SDL_ttf: %s\n", TTF_GetError());
    return 1;
  }
  // The font may be missing. Then `font` is null and the sheet is made without captions.
  TTF_Font* font =
      TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", gShrink > 5 ? 10 : 13);
  const int cellW = 720 / gShrink, cellH = 1280 / gShrink;
  // Rounds up so that a last, partly filled row gets its space: 7 pictures in 3 columns need (7 +
  // 2) / 3 = 3 rows.
  const int rows = (argc + columns - 1) / columns;
  const int width = kGap + columns * (cellW + kGap);
  const int height = kGap + rows * (cellH + kCaption + kGap);
  SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!sheet) return 1;
  SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 24, 20, 36, 255));
  int status = 0;
  for (int i = 0; i < argc; ++i) {
    // With 3 columns and a shrink of 5, picture 4 falls in column 1 of row 1: left is 8 + 152 =
    // 160 and top is 8 + 286 = 294.
    const int left = kGap + (i % columns) * (cellW + kGap);
    const int top = kGap + (i / columns) * (cellH + kCaption + kGap);
    SDL_Surface* loaded = IMG_Load(argv[i]);
    SDL_Surface* screen =
        loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    // The exact size matters because shrinkInto does not clip: a larger picture would be written
    // past its cell. A file that failed to load ends here too.
    if (!screen || screen->w != 720 || screen->h != 1280) {
      std::fprintf(stderr, "tindarels_sheet: %s is not a 720 x 1280 picture\n", argv[i]);
      status = 1;
    } else {
      shrinkInto(screen, sheet, left, top);
    }
    if (screen) SDL_FreeSurface(screen);
    // The caption is drawn even if the picture failed, so an empty cell still tells which screen
    // is missing.
    if (font) {
      const std::string caption = captionOf(argv[i]);
      SDL_Surface* text = TTF_RenderUTF8_Blended(font, caption.c_str(), {230, 230, 230, 255});
      if (text) {
        // Centres the caption; one wider than the cell starts at the cell's left edge instead of
        // reaching into the cell before it.
        SDL_Rect at{left + std::max(0, (cellW - text->w) / 2), top + cellH + 3, text->w, text->h};
        SDL_BlitSurface(text, nullptr, sheet, &at);
        SDL_FreeSurface(text);
      }
    }
  }
  // No alpha in the file: a smaller PNG.
  SDL_Surface* opaque = SDL_ConvertSurfaceFormat(sheet, SDL_PIXELFORMAT_RGB24, 0);
  if (!opaque || IMG_SavePNG(opaque, outPath) != 0) {
    std::fprintf(stderr, "tindarels_sheet: cannot write %s: %s\n", outPath, IMG_GetError());
    status = 1;
  }
  if (opaque) SDL_FreeSurface(opaque);
  SDL_FreeSurface(sheet);
  // The font has to be closed while SDL_ttf is still running, so before TTF_Quit.
  if (font) TTF_CloseFont(font);
  TTF_Quit();
  return status;
}

int usage() {
  std::fprintf(stderr,
               "usage: tindarels_sheet player|battle|history FILE FIELD=VALUE ...\n"
               "       tindarels_sheet overview OUT.png COLUMNS PICTURE.png ...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Every command needs at least a file or an option in argv[2].
  if (argc < 3) return usage();
  const std::string_view command = argv[1];
  if (command == "player")
    return simpleRecord<_filetag>(argv[2], kPlayerFields, argc - 3, argv + 3);
  if (command == "battle")
    return simpleRecord<_Battletag>(argv[2], kBattleFields, argc - 3, argv + 3);
  if (command == "history") return history(argv[2], argc - 3, argv + 3);
  if (command == "overview" && argc >= 4) {
    // Index of OUT.png; the other arguments are found relative to it. After --small it is 3, so
    // COLUMNS is argv[4] and the pictures start at argv[5].
    int first = 2;
    if (std::string_view(argv[first]) == "--small") {
      // For a page that shows the game before it is built: smaller, fewer shades.
      gShrink = 6;
      gPosterise = true;
      ++first;
    }
    double columns = 0;
    // The length is tested first, so argv[first + 1] exists when it is parsed. An empty list of
    // pictures passes here and is refused by overview().
    if (argc < first + 2 || !parseNumber(argv[first + 1], columns)) return usage();
    return overview(argv[first], static_cast<int>(columns), argc - first - 2, argv + first + 2);
  }
  return usage();
}
