#include "Catalogue.h"

#include <array>

#include "machine/logic/SlotTables.h"

namespace assetgen {
namespace {

using enum Look;
using enum Tone;

// Sizes follow the places, anchors, scales and touch areas of each screen
// (design pixels, 720 x 1280, origin bottom left). Where a picture is drawn
// scaled, its size is the on-screen size divided by that scale.
// clang-format off
constexpr std::array kPictures = {
  // ---- Machine screen: frame, panel buttons (anchored bottom left) ------------------------
  Picture{"main_back.png",             720, 1280, Frame,      Blue,   ""},
  Picture{"main_buy_up.png",           105,   80, Button,     Orange, "BUY"},
  Picture{"main_buy_down.png",         105,   80, Pressed,    Orange, "BUY"},
  Picture{"main_paytable_up.png",      115,   80, Button,     Teal,   "PAY\nTABLE"},
  Picture{"main_paytable_down.png",    115,   80, Pressed,    Teal,   "PAY\nTABLE"},
  // x 235..311 leaves the free-spin notice (centred at x 400) clear; also drawn x2.2/x1.7 and x1.5.
  Picture{"main_lobbuy_up.png",         76,   55, Stretched,  Purple, "LOBBY"},
  Picture{"main_lobbuy_down.png",       76,   55, StretchedPressed, Purple, "LOBBY"},
  Picture{"main_maxbet_up.png",        105,   85, Button,     Red,    "MAX\nBET"},
  Picture{"main_maxbet_down.png",      105,   85, Pressed,    Red,    "MAX\nBET"},
  Picture{"main_spin_up.png",          135,   80, Button,     Green,  "SPIN"},
  Picture{"main_spin_down.png",        135,   80, Pressed,    Green,  "SPIN"},
  Picture{"main_line_up.png",          105,   80, Button,     Blue,   "LINE"},
  Picture{"main_line_down.png",        105,   80, Pressed,    Blue,   "LINE"},
  Picture{"main_bet_up.png",           140,   80, Button,     Blue,   "BET"},
  Picture{"main_bet_down.png",         140,   80, Pressed,    Blue,   "BET"},
  Picture{"main_autospin_up.png",      105,   55, Button,     Grey,   "AUTO"},     // switch off
  Picture{"main_autospin_mid.png",     105,   55, Lit,        Green,  "AUTO\nON"}, // switch on
  // Touch 315..474 x 90..190; the reels begin at y 165, so the top 25 rows stay clear.
  Picture{"double_dis.png",            159,  100, Dim,        Grey,   "DOUBLE", 0, 0, 25},
  Picture{"double_up.png",             159,  100, Lit,        Gold,   "DOUBLE", 0, 0, 25},  // blink 1
  Picture{"double_down.png",           159,  100, Pressed,    Gold,   "DOUBLE", 0, 0, 25},  // blink 2
  Picture{"time.png",                  100,   40, Clock,      Gold,   "TIME"},
  // Centred at x 360: x 290..430, clear of the coins (right-aligned at x 270) and the spins.
  Picture{"main_mslogo.png",           140,   66, Logo,       Teal,   "MARBLE\nTEMPLE", 1},
  Picture{"main_jelogo.png",           140,   66, Logo,       Pink,   "JEWELRY", 2},
  Picture{"main_rologo.png",           140,   66, Logo,       Red,    "ROMAN", 3},
  Picture{"main_pologo.png",           140,   66, Logo,       Green,  "POKER", 4},

  // ---- Machine screen: reels (a 115 x 150 cell each; the tone is the machine's colour) -----
  Picture{"symbol%d.png",              115,  150, Symbol,     Teal,   "", 101, 113},
  Picture{"symbol%d.png",              115,  150, Symbol,     Pink,   "", 201, 213},
  Picture{"symbol%d.png",              115,  150, Symbol,     Red,    "", 301, 313},
  Picture{"symbol%d.png",              115,  150, Symbol,     Green,  "", 401, 413},

  // ---- Machine screen: coin drop box --------------------------------------------------------
  Picture{"main_point.png",             16,   16, Peg,        Grey,   ""},
  Picture{"main_coin.png",              26,   26, Coin,       Gold,   ""},
  Picture{"main_coinbar.png",          100,   40, Launcher,   Grey,   ""},  // coin leaves at x + 50
  Picture{"X%d.png",                    80,   80, Multiplier, Gold,   "", 1, 5},  // 80-px strip cells

  // ---- Machine screen: win presentation -----------------------------------------------------
  Picture{"00%d.png",                   80,   80, SpinCoin,   Gold,   "", 1, 9},   // drawn at 0.5
  Picture{"0%d.png",                    80,   80, SpinCoin,   Gold,   "", 10, 12},
  Picture{"main_leonupdown_R0%d.png",   30,  210, LightsLeft,  Gold,  "", 1, 3},   // centred at x 15
  Picture{"main_leonupdown_L0%d.png",   30,  210, LightsRight, Gold,  "", 1, 3},   // centred at x 705
  Picture{"main_leonmid_R0%d.png",      30,  215, LightsLeft,  Gold,  "", 1, 3},
  Picture{"main_leonmid_L0%d.png",      30,  215, LightsRight, Gold,  "", 1, 3},
  Picture{"main_leonupdownBlue_R.png",  48,  210, LightsLeft,  Blue,  ""},        // x 0..48
  Picture{"main_leonupdownBlue_L.png",  48,  210, LightsRight, Blue,  ""},        // x 672..720
  Picture{"main_leonmidBlue_R.png",     48,  219, LightsLeft,  Blue,  ""},
  Picture{"main_leonmidBlue_L.png",     48,  219, LightsRight, Blue,  ""},
  Picture{"bigwin.png",                520,  220, Banner,     Gold,   "BIG WIN!"},
  Picture{"superwin.png",              520,  220, Banner,     Red,    "SUPER\nWIN!"},
  Picture{"freegame01.png",            500,  200, Banner,     Teal,   "FREE GAMES!\n10 FREE SPINS"},
  Picture{"ParticleStars.png",          32,   32, Sparkle,    Grey,   ""},  // tinted by the burst
  Picture{"stars.png",                  64,   64, Star,       Gold,   ""},  // pulses 0.2..1.2

  // ---- Machine popups: pay table (720 x 455 touch area), leave question --------------------
  // Also drawn x1.17 tall by the options, whose grey userID and userName lie on its foot's plate.
  Picture{"main_popup.png",            720,  455, Popup,      Purple, ""},
  Picture{"pay_0%d.png",               720,  455, PayPage,    Gold,   "", 1, 8},
  Picture{"rules_0%d.png",             720,  455, RulesPage,  Gold,   "", 1, 4},
  Picture{"help.png",                  720,  455, HelpPage,   Gold,   "HOW TO PLAY"},
  Picture{"minigame01_pop.png",        620,  440, Panel,      Purple, ""},
  // Also x2.2 from (0, 164) behind the ranking's notice: a borderless shade, clear at its top.
  Picture{"minigame01_badback.png",    570,  200, Inset,      Black,  ""},
  Picture{"minigame01_ntimeup.png",    265,   88, Button,     Red,    "NEXT TIME"},
  Picture{"popup_closeup.png",          55,   48, Close,      Red,    "X"},
  Picture{"popup_closedown.png",        60,   60, ClosePressed, Red,  "X"},

  // ---- Shop popup (rows 60 apart, touch 150 wide) -------------------------------------------
  Picture{"popup_buy.png",             390,   60, Plate,      Gold,   "SHOP"},
  Picture{"buy_moneyinfo.png",         435,  300, PackInfo,   Gold,   ""},   // drawn x1.2 tall
  Picture{"buy_price.png",             150,   35, Caption,    Gold,   "PRICE"},
  Picture{"buy_19up.png",              150,   56, Button,     Green,  "$1.99"},
  Picture{"buy_4up.png",               150,   56, Button,     Green,  "$4.99"},
  Picture{"buy_9up.png",               150,   56, Button,     Green,  "$9.99"},
  Picture{"buy_29up.png",              150,   56, Button,     Green,  "$29.99"},
  Picture{"buy_49up.png",              150,   56, Button,     Green,  "$49.99"},
  Picture{"buy_99up.png",              150,   56, Button,     Green,  "$99.99"},
  Picture{"not_eno.png",               560,   60, Banner,     Red,    "NOT ENOUGH GOLD!"},

  // ---- Card double-up game (card faces are 177 x 270 atlas cells) ---------------------------
  Picture{"minigame01_back.png",       720,  745, CardTable,  Green,  "DOUBLE UP"},
  Picture{"minigame_bigcard01.png",    290,  270, Deck,       Red,    ""},   // turn spot at its centre
  Picture{"minigame01_bigcard.png",    177,  270, CardBack,   Red,    ""},
  // A face of the top 132 rows of its 270-row cell: history rows are 75 apart from y 450 at
  // 0.7, so the third row (centre 300) then ends at y 302, above the rules band (256..298).
  Picture{"minigame01_smallcard.png",  177,  132, CardFace,   Grey,   ""},
  // Four 100 x 100 squares, each sign in its top 30 rows: the big sign is cut at cell row 100
  // and must end on the face.
  Picture{"minigame01_trumpcard.png",  200,  200, SuitSheet,  Grey,   ""},
  Picture{"getwin_up.png",             260,  115, Button,     Gold,   "COLLECT"},  // drawn at 0.8
  Picture{"minigame01_blackon.png",    250,   95, Button,     Black,  "BLACK  x2"},
  Picture{"minigame01_blackoff.png",   250,   95, Pressed,    Black,  "BLACK  x2"},
  Picture{"minigame01_redon.png",      250,   95, Button,     Red,    "RED  x2"},
  Picture{"minigame01_redoff.png",     250,   95, Pressed,    Red,    "RED  x2"},
  Picture{"minigame01_spaceoff.png",   130,   85, SuitButton,        Grey, "x4", 0},
  Picture{"minigame01_spaceon.png",    130,   85, SuitButtonPressed, Grey, "x4", 0},
  Picture{"minigame01_diaoff.png",     130,   85, SuitButton,        Grey, "x4", 1},
  Picture{"minigame01_diaon.png",      130,   85, SuitButtonPressed, Grey, "x4", 1},
  Picture{"minigame01_heartoff.png",   130,   85, SuitButton,        Grey, "x4", 2},
  Picture{"minigame01_hearton.png",    130,   85, SuitButtonPressed, Grey, "x4", 2},
  Picture{"minigame01_crawbaroff.png", 130,   85, SuitButton,        Grey, "x4", 3},
  Picture{"minigame01_crawbaron.png",  130,   85, SuitButtonPressed, Grey, "x4", 3},
  Picture{"minigame01_congratulations.png", 560, 200, Panel, Purple,   "CONGRATULATIONS!"},  // prize shown inside
  Picture{"minigame01_backgamedup.png", 265,  88, Button,     Green,  "BACK TO GAME"},
  Picture{"minigame01_badluck.png",    420,   60, Banner,     Red,    "BAD LUCK!"},
  Picture{"minigame01_tryagainup.png", 265,   88, Button,     Orange, "TRY AGAIN"},

  // ---- Treasure box game (boxes 127 x 115 apart) --------------------------------------------
  Picture{"minigame02_back.png",       720,  745, TreasureTable, Blue, "TREASURE HUNT"},
  Picture{"minigame02_boxclose.png",   122,  110, BoxClosed,  Orange, "?"},
  Picture{"minigame02_boxopen.png",    122,  110, BoxOpen,    Orange, ""},
  Picture{"subexplosion0%d.png",       160,  160, Explosion,  Orange, "", 1, 8},

  // ---- Lobby (bottom menu rows 96 tall; list cells 550 x 350 at x1.35) ----------------------
  Picture{"lobby_back.jpg",            720, 1407, LobbyBack,  Purple, ""},
  // At (150, 960): 52 tall, it ends where the popups drawn over the lobby end (y 1012).
  Picture{"sgame.png",                 420,   52, Plate,      Gold,   "SLOT GAMES"},
  Picture{"lobby_battle_up.png",       218,   96, Button,     Red,    "BATTLE"},
  Picture{"lobby_battle_down.png",     218,   96, Pressed,    Red,    "BATTLE"},
  Picture{"lobby_buy_up.png",          270,   96, Button,     Orange, "BUY"},
  Picture{"lobby_buy_down.png",        270,   96, Pressed,    Orange, "BUY"},
  Picture{"lobby_moregame_up.png",     218,   96, Button,     Teal,   "MORE GAMES"},
  Picture{"lobby_moregame_down.png",   218,   96, Pressed,    Teal,   "MORE GAMES"},
  Picture{"Profile_up.png",            270,   96, Button,     Blue,   "PROFILE"},
  Picture{"Profile_down.png",          270,   96, Pressed,    Blue,   "PROFILE"},
  Picture{"lobby_option_up.png",       232,   96, Button,     Grey,   "OPTIONS"},
  Picture{"lobby_option_down.png",     232,   96, Pressed,    Grey,   "OPTIONS"},
  Picture{"lobby_bonus_up.png",        232,   96, BonusPlate, Purple, "FREE BONUS"},
  Picture{"lobby_bonus_bar.png",       232,   96, BonusBar,   Gold,   ""},
  Picture{"lobby_bonus_timebar.png",   232,   96, BonusClock, Gold,   "1,000\nGOLD"},
  Picture{"lobby_game01_up.png",       407,  259, MachineTile, Teal,  "MARBLE TEMPLE", 1},
  Picture{"lobby_jewelry_up.png",      407,  259, MachineTile, Pink,  "JEWELRY", 2},
  Picture{"lobby_roman.png",           407,  259, MachineTile, Red,   "ROMAN", 3},
  Picture{"lobby_poker.png",           407,  259, MachineTile, Green, "POKER", 4},
  Picture{"lobby_gamelock_up.png",     407,  259, MachineTile, Grey,  "COMING SOON", 0},

  // ---- Options popup ------------------------------------------------------------------------
  Picture{"popup_option.png",          220,   60, Plate,      Gold,   "OPTIONS"},
  Picture{"option_checkbox.png",        45,   45, Checkbox,   Grey,   ""},
  Picture{"option_checkdown.png",       41,   41, Tick,       Green,  ""},
  Picture{"option_effect.png",         280,   40, Caption,    Grey,   "SOUND EFFECTS"},
  Picture{"option_music.png",          280,   40, Caption,    Grey,   "MUSIC"},
  Picture{"option_noti.png",           280,   40, Caption,    Grey,   "NOTIFICATIONS"},
  Picture{"option_excha.png",          480,   45, Caption,    Gold,   "EXCHANGE:  10 COINS = 100 GOLD"},
  Picture{"option_coin.png",           320,   32, ExchangeSteps, Gold, "COINS"},  // steps at x 290, 370
  Picture{"option_gold.png",           120,   32, Currency,   Gold,   "GOLD"},
  Picture{"sliderTrack.png",           400,   16, SliderTrack, Grey,  ""},
  Picture{"sliderProgress.png",        400,   16, SliderFill, Gold,   ""},
  Picture{"sliderThumb.png",            32,   40, SliderThumb, Gold,  ""},

  // ---- Profile popup ------------------------------------------------------------------------
  Picture{"profile.png",               720,  465, ProfilePanel, Purple, "PROFILE"},
  Picture{"Yesup.png",                 185,   75, Button,     Green,  "YES"},
  Picture{"userName.png",              417,   70, EditField,  Grey,   ""},

  // ---- Battle lobby (cells 653 x 385) and battle machine ------------------------------------
  Picture{"sbattlegame.png",           620,   85, Plate,      Red,    "BATTLE GAMES"},
  Picture{"rank_up.png",               232,   96, Button,     Gold,   "RANKING"},
  Picture{"rank_down.png",             232,   96, Pressed,    Gold,   "RANKING"},
  Picture{"battle_gameslot.png",       653,  385, BattleSlot, Purple, ""},
  Picture{"battle_startup.png",        200,   80, Button,     Green,  "START"},
  Picture{"battle_startdown.png",      200,   80, Pressed,    Green,  "START"},
  Picture{"battle_marbletem.png",      300,  180, ThemeImage, Teal,   "MARBLE TEMPLE", 1},
  Picture{"battle_jewelry.png",        300,  180, ThemeImage, Pink,   "JEWELRY", 2},
  Picture{"battle_roman.png",          300,  180, ThemeImage, Red,    "ROMAN", 3},
  Picture{"battle_poker.png",          300,  180, ThemeImage, Green,  "POKER", 4},
  // Drawn x2, centred at x 68 (or 652) when in: 152 wide, so that a masked ID ("7000108***",
  // about 128 pixels from x 4) lies inside with a margin; the edge at the screen's side is cut.
  Picture{"next_infobox.png",           76,   56, InfoBox,    Purple, ""},
  Picture{"greatjob.png",              560,  320, Panel,      Purple,   "GREAT JOB!\nThe battle is over.\nSee your place in RANKING."},

  // ---- Ranking screen, more-games screen ----------------------------------------------------
  Picture{"robby_rank.png",            720, 1280, RankBack,   Purple, ""},
  // The advertising picture for a server's advertising folder (tindarels-server --ad-dir):
  // the more-games screen centres it at (120, 980) at twice its size, so 600 x 980 pixels fill
  // the whole screen; its columns 240..600 and rows 340..980 are the ones on screen.
  Picture{"adv_96.png",                600,  980, Advert,     Teal,   "MORE GAMES"},

  // ---- Sea behind the coin box: drawn x2.25 / x2.6 over 720 x 550 ---------------------------
  Picture{"d%d.jpg",                   320,  212, Sea,        Blue,   "", 0, 242},
};

constexpr std::array kSounds = {
  Sound{"btnone",       Voice::Click,        0.09f},
  Sound{"btndouble",    Voice::Blip,         0.22f},
  Sound{"btndone",      Voice::Ding,         0.40f},
  Sound{"reel",         Voice::Whirr,        3.00f},
  Sound{"nomalwin",     Voice::Jingle,       0.90f},
  Sound{"superwin",     Voice::Fanfare,      1.80f},
  Sound{"firework_one", Voice::Firework,     0.75f},
  Sound{"treasureopen", Voice::Shimmer,      0.60f},
  Sound{"battleMode",   Voice::CoinRain,     1.20f},
  Sound{"mainlobby",    Voice::LobbyLoop,    7.50f},
  Sound{"battleLobby",  Voice::BattleLoop,   6.86f},
  Sound{"minigame",     Voice::CardsLoop,    6.40f},
  Sound{"treasure",     Voice::TreasureLoop, 7.20f},
};

// Denser copies for the pictures drawn at a fixed scale above 1.3: the density is the
// smallest whole number at least the largest scale. (The sea frames, drawn x2.25 / x2.6, are
// read again at every frame and stay small; the advertisement comes from the server.)
constexpr std::array kDenserCopies = {
  DenserCopy{"main_lobbuy_up.png",     3},  // the battle lobby's menu x2.2 / x1.7, more games x1.5
  DenserCopy{"main_lobbuy_down.png",   3},
  DenserCopy{"next_infobox.png",       2},  // the battle machine's live standing, x2
  DenserCopy{"lobby_game01_up.png",    2},  // the lobby's machine list, x1.35
  DenserCopy{"lobby_jewelry_up.png",   2},
  DenserCopy{"lobby_roman.png",        2},
  DenserCopy{"lobby_poker.png",        2},
  DenserCopy{"lobby_gamelock_up.png",  2},
};

// Sizes fit the places the fonts are drawn: "arial" numbers at x1.1..1.5 in
// 46-px displays (the battle clock leaves 53 px for "09:" at x1.2), "yang" messages up to 39
// characters inside a 570-px panel and "Playing FreeSpin" (x0.9, centred at x 400) between the
// machine's lobby button (to x 311) and the battle clock (to about x 333) on one side and the
// gold display (from x 500) on the other: a narrow face. "number": the widest treasure prize,
// four digits, inside the opened box's light window whether it is centred on the box (free
// play) or begins 30 px into it (the battle form): a narrow face too.
constexpr std::array kBitmapFonts = {
  BitmapFont{"arial",  true, 24, 2},
  BitmapFont{"yang",   true, 22, 2, true},
  BitmapFont{"number", true, 34, 2, true},
};
// clang-format on

constexpr bool hasPattern(std::string_view name) {
  return name.find("%d") != std::string_view::npos;
}

constexpr bool wellFormed() {
  for (const Picture& p : kPictures) {
    if (p.width <= 0 || p.height <= 0) return false;
    if (hasPattern(p.name) != (p.last > 0)) return false;
    if (hasPattern(p.name) && p.last < p.number) return false;
  }
  return true;
}
static_assert(wellFormed(), "every picture has a size; every family names a range");

constexpr bool namesUnique() {
  for (std::size_t i = 0; i < kPictures.size(); ++i)
    for (std::size_t j = i + 1; j < kPictures.size(); ++j)
      if (kPictures[i].name == kPictures[j].name && !hasPattern(kPictures[i].name)) return false;
  for (std::size_t i = 0; i < kSounds.size(); ++i)
    for (std::size_t j = i + 1; j < kSounds.size(); ++j)
      if (kSounds[i].stem == kSounds[j].stem) return false;
  return true;
}
static_assert(namesUnique(), "a file name appears once");

// True when a family `pattern` of the table covers number n.
constexpr bool member(std::string_view pattern, int n) {
  for (const Picture& p : kPictures)
    if (p.name == pattern && p.number <= n && n <= p.last) return true;
  return false;
}

// True when `name` is a picture of the table, alone or in a family.
constexpr bool named(std::string_view name) {
  for (const Picture& p : kPictures) {
    if (!hasPattern(p.name)) {
      if (p.name == name) return true;
      continue;
    }
    const std::size_t at = p.name.find("%d");
    const std::string_view head = p.name.substr(0, at);
    const std::string_view tail = p.name.substr(at + 2);
    if (name.size() <= head.size() + tail.size() || !name.starts_with(head) ||
        !name.ends_with(tail))
      continue;
    int n = 0;
    bool digits = true;
    for (char ch : name.substr(head.size(), name.size() - head.size() - tail.size())) {
      digits = digits && ch >= '0' && ch <= '9';
      n = n * 10 + (ch - '0');
    }
    if (digits && p.number <= n && n <= p.last) return true;
  }
  return false;
}

// The machines' own tables name their logos, pay pages and symbol pictures.
constexpr bool machinePicturesNamed() {
  for (const machine::MachineInfo& m : machine::Machines) {
    if (!named(m.logo)) return false;
    for (std::string_view page : m.payPages)
      if (!named(page)) return false;
    for (int symbol = 1; symbol <= machine::kScatter; ++symbol)
      if (!member("symbol%d.png", m.symbolPictureBase + symbol)) return false;
  }
  return named(machine::kHelpPage);
}
static_assert(machinePicturesNamed(), "every picture the machine tables name is generated");

constexpr bool denserCopiesWellFormed() {
  for (std::size_t i = 0; i < kDenserCopies.size(); ++i) {
    const DenserCopy& d = kDenserCopies[i];
    if (!named(d.name) || d.density < 2 || d.density > 4) return false;
    for (std::size_t j = i + 1; j < kDenserCopies.size(); ++j)
      if (kDenserCopies[j].name == d.name) return false;
  }
  return true;
}
static_assert(denserCopiesWellFormed(), "a denser copy is of a picture of the table, 2 to 4 times");

}  // namespace

std::span<const Picture> pictures() {
  return kPictures;
}
std::span<const Sound> sounds() {
  return kSounds;
}
std::span<const BitmapFont> bitmapFonts() {
  return kBitmapFonts;
}

std::span<const DenserCopy> denserCopies() {
  return kDenserCopies;
}

int densityOf(std::string_view name) {
  for (const DenserCopy& d : kDenserCopies)
    if (d.name == name) return d.density;
  return 1;
}

std::vector<Item> expandPictures() {
  std::vector<Item> items;
  for (const Picture& p : kPictures) {
    if (!hasPattern(p.name)) {
      items.push_back({std::string(p.name), &p, p.number});
      continue;
    }
    const std::size_t at = p.name.find("%d");
    for (int n = p.number; n <= p.last; ++n) {
      std::string name(p.name.substr(0, at));
      name += std::to_string(n);
      name += p.name.substr(at + 2);
      items.push_back({std::move(name), &p, n});
    }
  }
  return items;
}

}  // namespace assetgen
