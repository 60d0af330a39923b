/*
 * Draws the options popup from a table of pictures and applies its switches and its exchange to
 * the record the caller passes in. open() takes the total of coins and gold. Each step, slider
 * move and drawn frame first goes through follow(), which takes that total anew if the figures
 * differ from the last pair seen. After its own trades the class stores the new pair, so they do
 * not count as changes from elsewhere.
 */
#include "lobby/OptionsPopup.h"

#include <cstdio>
#include <string_view>

#include "app/Services.h"
#include "engine/Canvas.h"
#include "engine/Slider.h"
#include "engine/io/Audio.h"
#include "engine/io/Log.h"
#include "records/FieldText.h"

namespace lobby {
namespace {

enum class ShownWhen { Always, NotifyOn, MusicOn, EffectOn };

// A row that gives only a name and a position is drawn in every state and at its own height.
struct PopupPicture {
  const char* name;
  engine::Vec2 position;  // of the lower left corner
  ShownWhen when = ShownWhen::Always;
  float scaleY = 1.f;
};

// Back to front.
constexpr PopupPicture kPictures[] = {
    {"main_popup.png", {0, 480}, ShownWhen::Always, 1.17f},
    {"popup_option.png", {250, 940}},
    {"option_checkbox.png", {490, 862}},
    {"option_checkbox.png", {490, 785}},
    {"option_checkbox.png", {490, 705}},
    {"option_checkdown.png", {492, 706}, ShownWhen::NotifyOn},
    {"option_checkdown.png", {492, 786}, ShownWhen::MusicOn},
    {"option_checkdown.png", {492, 863}, ShownWhen::EffectOn},
    {"option_effect.png", {190, 870}},
    {"option_music.png", {190, 790}},
    {"option_noti.png", {190, 710}},
    {"popup_closeup.png", {655, 965}},
    {"option_excha.png", {120, 640}},
    {"option_coin.png", {110, 570}},
    {"option_gold.png", {560, 570}},
};

constexpr engine::Color3B kTextColour{60, 60, 60};

bool shown(ShownWhen when, const records::_filetag& info) {
  switch (when) {
    case ShownWhen::Always:
      return true;
    case ShownWhen::NotifyOn:
      return info.notifyOn != 0;
    case ShownWhen::MusicOn:
      return info.musicOn != 0;
    case ShownWhen::EffectOn:
      return info.effectOn != 0;
  }
  // Reached only by a value outside the four enumerators.
  return false;
}

// Any nonzero byte counts as on: 1 and 255 both become 0, and 0 becomes 1.
std::uint8_t flipped(std::uint8_t on) {
  return on ? 0 : 1;
}

}  // namespace

// The caller must move the slider to the returned value, as slider_ is not touched here. With 500
// coins and 5000 gold the total is 500 x 10 + 5000 = 10000, and the value is 5000 / 10000 = 0.5.
float OptionsPopup::open(const records::_filetag& info) {
  exchange_ = exchangeTotal(info.coin, info.gold);
  if (!exchange_.usable) {
    engine::log("options: coin %d and gold %d leave nothing to exchange; the slider stays put",
                info.coin, info.gold);
  }
  const float value = sliderValueFor(exchange_, info.gold);
  engine::log("slider->setValue(SumMax)=%f", static_cast<double>(value));
  sawFigures(info);
  return value;
}

void OptionsPopup::sawFigures(const records::_filetag& info) {
  seenCoin_ = info.coin;
  seenGold_ = info.gold;
}

bool OptionsPopup::follow(const records::_filetag& info) {
  if (info.coin == seenCoin_ && info.gold == seenGold_) return false;
  const ExchangeTotal before = exchange_;
  exchange_ = exchangeTotal(info.coin, info.gold);
  // Stored before the slider is moved, so a sliderChanged set off by setValue would find the same
  // figures and follow would return at once.
  sawFigures(info);
  engine::log("options: coin %d and gold %d changed meanwhile; the slider spreads %d (was %d)",
              info.coin, info.gold, exchange_.SumMax, before.SumMax);
  if (slider_) {
    slider_->setValue(sliderValueFor(exchange_, info.gold));
    slider_->setEnabled(exchange_.usable);
  }
  return true;
}

void OptionsPopup::sliderChanged(float v, records::_filetag& info) {
  // A figure changed since the last frame (a purchase taken in by a save) is part of the total.
  follow(info);
  if (style_.logValueAlone) engine::logTrace("pSlider->getValue()=%f", static_cast<double>(v));
  engine::logTrace("pSlider->getValue()=%f %d", static_cast<double>(v), exchange_.SumMax);
  // With a total of 10000 and v = 0.25, coins become 0.75 x 10000 / 10 = 750 and gold the
  // remaining 2500. The total stays the same, so exchange_ remains valid.
  spreadBySlider(v, exchange_, info.coin, info.gold);
  sawFigures(info);
}

OptionsTouch OptionsPopup::touchEnded(engine::Vec2 p, records::_filetag& info) {
  OptionsTouch touch{optionsControlAt(p.x, p.y), false};
  switch (touch.control) {
    case OptionsControl::None:
      break;
    case OptionsControl::Notify:
      info.notifyOn = flipped(info.notifyOn);
      touch.recordChanged = true;
      break;
    case OptionsControl::Music:
      if (info.musicOn) {
        info.musicOn = 0;
        // Without services only the sound is left alone; the switch in the record still changes.
        if (app::hasServices()) app::services().audio.stopMusic();
      } else {
        if (app::hasServices()) app::services().audio.playMusic(style_.music, true);
        info.musicOn = 1;
      }
      touch.recordChanged = true;
      break;
    case OptionsControl::Effect:
      info.effectOn = flipped(info.effectOn);
      touch.recordChanged = true;
      break;
    case OptionsControl::GoldToCoins:
    case OptionsControl::CoinsToGold: {
      // A step keeps the total; it is the total of the figures as they now are.
      follow(info);
      // A refused step leaves recordChanged false. One that trades 100 gold turns 500 coins and
      // 5000 gold into 510 and 4900, still 10000 in all, so the total need not be taken again.
      touch.recordChanged = touch.control == OptionsControl::GoldToCoins
                                ? goldToCoins(info.coin, info.gold)
                                : coinsToGold(info.coin, info.gold);
      sawFigures(info);
      break;
    }
  }
  return touch;
}

void OptionsPopup::draw(engine::Canvas& canvas, const records::_filetag& info) {
  follow(info);
  for (const PopupPicture& picture : kPictures) {
    if (!shown(picture.when, info)) continue;
    engine::DrawOptions options;
    options.scale = {1.f, picture.scaleY};
    canvas.sprite(picture.name, picture.position, engine::kAnchorBottomLeft, options);
  }
  char text[80];
  const std::string_view id = records::fieldText(info.userID);
  // The view need not end in a zero byte, so its length is passed as the precision. A text longer
  // than 79 characters is cut to fit the buffer.
  std::snprintf(text, sizeof text, "userID: %.*s", static_cast<int>(id.size()), id.data());
  canvas.label("Arial", 30, text, {360, 540}, engine::kAnchorCenter, kTextColour);
  const std::string_view name = records::fieldText(info.userName);
  std::snprintf(text, sizeof text, "userName: %.*s", static_cast<int>(name.size()), name.data());
  canvas.label("Arial", 30, text, {360, 510}, engine::kAnchorCenter, kTextColour);
}

}  // namespace lobby
