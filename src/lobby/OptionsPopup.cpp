#include "lobby/OptionsPopup.h"

#include <cstdio>
#include <string_view>

#include "app/Services.h"
#include "engine/Canvas.h"
#include "engine/io/Audio.h"
#include "engine/io/Log.h"
#include "records/FieldText.h"

namespace lobby {
namespace {

enum class ShownWhen { Always, NotifyOn, MusicOn, EffectOn };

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
  return false;
}

std::uint8_t flipped(std::uint8_t on) {
  return on ? 0 : 1;
}

}  // namespace

float OptionsPopup::open(const records::_filetag& info) {
  exchange_ = exchangeTotal(info.coin, info.gold);
  if (!exchange_.usable) {
    engine::log("options: coin %d and gold %d leave nothing to exchange; the slider stays put",
                info.coin, info.gold);
  }
  const float value = sliderValueFor(exchange_, info.gold);
  engine::log("slider->setValue(SumMax)=%f", static_cast<double>(value));
  return value;
}

void OptionsPopup::sliderChanged(float v, records::_filetag& info) const {
  if (style_.logValueAlone) engine::log("pSlider->getValue()=%f", static_cast<double>(v));
  engine::log("pSlider->getValue()=%f %d", static_cast<double>(v), exchange_.SumMax);
  spreadBySlider(v, exchange_, info.coin, info.gold);
}

OptionsTouch OptionsPopup::touchEnded(engine::Vec2 p, records::_filetag& info) const {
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
      touch.recordChanged = goldToCoins(info.coin, info.gold);
      break;
    case OptionsControl::CoinsToGold:
      touch.recordChanged = coinsToGold(info.coin, info.gold);
      break;
  }
  return touch;
}

void OptionsPopup::draw(engine::Canvas& canvas, const records::_filetag& info) const {
  for (const PopupPicture& picture : kPictures) {
    if (!shown(picture.when, info)) continue;
    engine::DrawOptions options;
    options.scale = {1.f, picture.scaleY};
    canvas.sprite(picture.name, picture.position, engine::kAnchorBottomLeft, options);
  }
  char text[80];
  const std::string_view id = records::fieldText(info.userID);
  std::snprintf(text, sizeof text, "userID: %.*s", static_cast<int>(id.size()), id.data());
  canvas.label("Arial", 30, text, {360, 540}, engine::kAnchorCenter, kTextColour);
  const std::string_view name = records::fieldText(info.userName);
  std::snprintf(text, sizeof text, "userName: %.*s", static_cast<int>(name.size()), name.data());
  canvas.label("Arial", 30, text, {360, 510}, engine::kAnchorCenter, kTextColour);
}

}  // namespace lobby
