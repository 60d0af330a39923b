// Every picture, bitmap font and sound the game loads by name, with the size
// its screen needs and how the placeholder looks. Real art replaces any file
// by dropping a file of the same name into the assets folder.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen {

// How a picture is painted. Most looks are generic (a button with a word);
// a few pictures have a painter of their own.
enum class Look {
  // generic
  Button,     // raised button with its word
  Pressed,    // the same button pushed in: darker, inset, word lower
  Stretched,  // a button also drawn scaled up: smooth face, a word without an outline
  StretchedPressed,
  Lit,           // a glowing button (blink or switch on)
  Dim,           // a greyed-out button
  Plate,         // a title plate with a word
  Caption,       // words on a transparent ground
  Panel,         // a popup panel, optional title at the top
  Popup,         // the machine's popup panel, with a light plate along its foot
  Inset,         // a dark see-through panel that text is drawn on
  Banner,        // big celebration words (big win, bad luck ...)
  Close,         // an "X" close button
  ClosePressed,  // the same pushed in
  // machine screen
  Frame,   // main_back: opaque frame with holes for sea, coin box and reels
  Logo,    // machine logo; number = machine 1..4
  Symbol,  // reel symbol; number = 100 * machine + symbol
  Peg,
  Coin,
  Launcher,
  Multiplier,  // X1..X5 badge of the landing strip
  SpinCoin,    // coin-shower frame 1..12
  LightsLeft,  // side-light column on the left; Blue tone = idle, else pattern = number
  LightsRight,
  Sparkle,    // white particle star
  Star,       // golden star
  PayPage,    // pay-table page; number = 1..8 (two per machine)
  RulesPage,  // rules page; number = machine
  HelpPage,
  Clock,
  InfoBox,
  // card double-up game
  CardTable,
  CardBack,
  CardFace,
  Deck,
  SuitSheet,
  SuitButton,  // number = suit 0 spade, 1 diamond, 2 heart, 3 club
  SuitButtonPressed,
  // treasure game
  TreasureTable,
  BoxClosed,
  BoxOpen,
  Explosion,  // frame 1..8
  // lobby, options, shop, profile, battle, ranking
  LobbyBack,
  MachineTile,  // number = machine 1..4, 0 = locked
  BonusPlate,
  BonusBar,
  BonusClock,
  Checkbox,
  Tick,
  SliderTrack,
  SliderFill,
  SliderThumb,
  ExchangeSteps,
  Currency,  // an icon and a word; Gold tone = gold, else coins
  PackInfo,
  ProfilePanel,
  EditField,
  ThemeImage,  // number = machine 1..4
  BattleSlot,
  RankBack,
  Advert,  // the more-games picture, filling the screen around its place
  Sea,     // animated sea frame 0..242
};

enum class Tone { Gold, Red, Green, Blue, Purple, Teal, Orange, Grey, Black, Pink };

// One picture, or a numbered family of pictures when `name` holds one "%d":
// the family expands over number..last.
struct Picture {
  std::string_view name;
  int width;
  int height;
  Look look;
  Tone tone;
  std::string_view text;  // the words on the picture
  int number = 0;         // index for painters that need one
  int last = 0;
  // Rows left clear at the top: a button whose touch area reaches into
  // something it must not cover (the double button under the reels) is
  // painted below them, at the picture's full width.
  int clearTop = 0;
};

// One picture of the expanded list: a family member has its own name and number.
struct Item {
  std::string name;
  const Picture* picture;
  int number;
};

enum class Voice {
  Click,      // ordinary button
  Blip,       // game action
  Ding,       // done / confirm
  Whirr,      // reels spinning and stopping one by one
  Jingle,     // small win
  Fanfare,    // big win
  Firework,   // a star burst
  Shimmer,    // a treasure box opens
  CoinRain,   // the lobby bonus is collected
  LobbyLoop,  // music tracks loop seamlessly
  BattleLoop,
  CardsLoop,
  TreasureLoop,
};

// A sound the game names as "<stem>.mp3"; we write "<stem>.wav", which the
// audio layer plays when the .mp3 is absent.
struct Sound {
  std::string_view stem;
  Voice voice;
  float seconds;
};

// A picture drawn at a fixed scale above its size gets a denser copy,
// "hd/<name>" beside it: the same picture painted at `density` (2, 3 or 4)
// times its size, which the game draws from where the picture is scaled up.
struct DenserCopy {
  std::string_view name;
  int density;
};

// A BMFont text font "<name>.fnt" with its atlas "<name>_0.png".
struct BitmapFont {
  std::string_view name;
  bool bold;
  int size;             // pixel size of the source TTF
  int outline;          // dark edge around each glyph, in pixels
  bool narrow = false;  // the narrow face (kNarrowBoldFile) instead of DejaVu Sans
};

std::span<const Picture> pictures();
std::span<const Sound> sounds();
std::span<const BitmapFont> bitmapFonts();
std::span<const DenserCopy> denserCopies();

// The folder of the denser copies inside the assets folder (the game's texture cache looks there).
inline constexpr std::string_view kDenserFolder = "hd/";
// The density of the picture's denser copy; 1 when it has none.
int densityOf(std::string_view name);

// The pictures with every family expanded, in table order.
std::vector<Item> expandPictures();

}  // namespace assetgen
