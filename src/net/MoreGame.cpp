#include "net/MoreGame.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/HostCalls.h"
#include "app/SceneFlow.h"
#include "app/Services.h"
#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/Touch.h"
#include "engine/io/Log.h"
#include "net/CXLayerNetWork.h"
#include "net/CXLayerUrlDownload.h"
#include "net/logic/AdvAddresses.h"
#include "net/logic/AdvData.h"

namespace net {
namespace {

// The ASCII ranges are spelled out, so the result does not depend on the locale. Characters such
// as '/', '&', '%' or a space, which could change the meaning of the finished address, are
// refused.
bool isPackageCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

}  // namespace

std::optional<std::string> storePageUrl(std::string_view packageSuffix) {
  if (packageSuffix.size() > kMaxPackageSuffixBytes) return std::nullopt;
  for (const char c : packageSuffix) {
    if (!isPackageCharacter(c)) return std::nullopt;
  }
  // An empty suffix passes both checks and yields the bare prefix.
  std::string url(kStorePagePrefix);
  url += packageSuffix;
  return url;
}

}  // namespace net

namespace {

constexpr const char* kTextFont = "Arial Bold";
constexpr engine::TextBox kTextLines{0.f, 0.f, engine::TextAlign::Left};

// The sign of a touch that opened the store page: the advertising area lit and outlined, with a
// line under it, fading out over kTapSignFrames frames.
class TapSign : public engine::Node {
 public:
  void light() { frames_ = MoreGame::kTapSignFrames; }
  void draw(engine::Canvas& canvas) override {
    if (frames_ <= 0) return;
    const float left = static_cast<float>(frames_--) / MoreGame::kTapSignFrames;
    const engine::Rect& area = MoreGame::kAdvertisingArea;
    const engine::Vec2 from{area.x, area.y}, to{area.x + area.w, area.y + area.h};
    canvas.fillRect(from, to, {255, 255, 255, static_cast<std::uint8_t>(90 * left)});
    canvas.setDrawColor({255, 216, 74, static_cast<std::uint8_t>(255 * left)});
    canvas.setLineWidth(6.f);
    canvas.rect({from.x + 3, from.y + 3}, {to.x - 3, to.y - 3});
    canvas.label(kTextFont, 30, MoreGame::kTapSignText, {360, area.y - 30}, engine::kAnchorCenter,
                 {255, 216, 74});
  }

 private:
  int frames_ = 0;
};

}  // namespace

std::shared_ptr<engine::Scene> MoreGame::scene() {
  return engine::createScene<MoreGame>();
}

bool MoreGame::init() {
  engine::Director* director = engine::Director::current();
  if (director == nullptr || !app::hasServices()) {
    engine::logError("MoreGame: no director or no game services; the screen cannot start");
    return false;
  }
  if (!Layer::init()) return false;
  setTouchEnabled(true);
  srand48(static_cast<long>(director->clock().now()));

  createBackButton();
  requestAdvertisingText();
  showPicture(net::makeAdvAddresses(app::services().settings.adServerUrl).pictureUrl);
  tapSign_ = std::make_shared<TapSign>();
  addChild(tapSign_, kTapSignZ);
  return true;
}

void MoreGame::createBackButton() {
  auto item =
      engine::MenuItemImage::create("main_lobbuy_up.png", "main_lobbuy_down.png",
                                    [this](engine::MenuItemImage&) { menuLobbyCallback(); });
  if (!item) {
    engine::logWarning("MoreGame: the back button could not be made");
    return;
  }
  item->setAnchorPoint(engine::kAnchorBottomLeft);
  item->setPosition(kBackButtonPosition);
  item->setScale(kBackButtonScale);
  std::vector<std::shared_ptr<engine::MenuItemImage>> items;
  items.push_back(std::move(item));
  auto menu = engine::Menu::create(std::move(items));
  if (!menu) return;
  menu->setPosition(0, 0);
  addChild(menu, kMenuZ);
}

void MoreGame::requestAdvertisingText() {
  auto request = CXLayerNetWork::create();
  if (!request) {
    engine::logWarning("MoreGame: no request layer; the advertising text is not asked for");
    return;
  }
  request->setTag(kRequestLayerTag);
  addChild(request);
  request->OnSendMessage(CXLayerNetWork::kAdvertisingText, 0, 0);
}

void MoreGame::showPicture(const std::string& pictureUrl) {
  auto picture = CXLayerUrlDownload::create(pictureUrl, net::kPictureDownload);
  if (!picture) return;  // the screen works on without it
  picture->setAnchorPoint(engine::kAnchorCenter);
  picture->setPosition(kPicturePosition);
  picture->setScale(kPictureScale);
  addChild(picture);
}

void MoreGame::draw(engine::Canvas& canvas) {
  canvas.label(kTextFont, kTextSize, m_strText, kTextPosition, kTextAnchor, engine::kWhite, {},
               kTextLines);
}

bool MoreGame::inAdvertisingArea(engine::Vec2 point) {
  return kAdvertisingArea.containsStrict(point);
}

void MoreGame::onTouchBegan(const engine::Touch& touch) {
  engine::logTrace("MoreGame::onTouchBegan");
  std::fflush(stdout);
  engine::logTrace("%f,%f", static_cast<double>(touch.location.x),
                   static_cast<double>(touch.location.y));
  if (!inAdvertisingArea(touch.location)) return;

  const std::optional<std::string> url = net::storePageUrl(m_strAOS);
  if (!url) {
    engine::logWarning(
        "MoreGame: the advertised package \"%s\" is not a package name; no page opened",
        m_strAOS.c_str());
    return;
  }
  app::openUrl(*url);
  static_cast<TapSign&>(*tapSign_).light();
}

void MoreGame::menuLobbyCallback() {
  // Only the target and the fade are set here; the other fields of the change keep their initial
  // values.
  app::SceneChange change;
  change.target = app::SceneId::HelloWorld;
  change.fadeSeconds = kLobbyFadeSeconds;
  app::changeScene(change);
}
