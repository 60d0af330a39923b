#pragma once
// The more-games screen: an advertisement for another game of ours, and the way to its store page.
//
// At creation it asks the advertising server for the advertising text (through a request layer,
// tag 100) and downloads the advertising picture. The picture download blocks the main thread,
// so its timeouts are short: a dead server costs at most about two seconds, and the screen then
// works on without a picture. The text arrives later; until it has been parsed the text label is
// empty (or shows the text of an earlier visit). No reply shows the engine's "Alert" message box
// and changes nothing else.
//
// A touch that begins strictly inside the advertising area opens the advertised game's store page
// through the host, and the area lights up for a moment with "Opening the store page..." over
// everything else, so the player sees the touch was taken. The back button returns to the lobby
// with a fade, whichever screen the player came from. The back key is not handled here.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Node.h"
#include "engine/Types.h"
#include "net/logic/UrlDownload.h"

namespace engine {
class Canvas;
struct Touch;
}  // namespace engine

namespace net {

// The store page of an advertised game is this prefix followed by its package suffix.
inline constexpr std::string_view kStorePagePrefix = "market://details?id=com.orvelworks.";

// The store page for `packageSuffix`, or nothing when the suffix is not a package name: letters,
// digits, '_' and '.', at most kMaxPackageSuffixBytes bytes. The suffix comes from the network,
// so anything else (spaces, '&', '?', '#', quotes, control bytes) could reshape the address the
// host opens. An empty suffix gives the bare prefix.
inline constexpr std::size_t kMaxPackageSuffixBytes = 200;
std::optional<std::string> storePageUrl(std::string_view packageSuffix);

// Short, because the picture download holds up the main thread.
inline constexpr DownloadOptions kPictureDownload{
    .connectTimeout = std::chrono::milliseconds(1000),
    .totalTimeout = std::chrono::milliseconds(2000),
    .maxBytes = 4 * 1024 * 1024,
    .maxRedirects = 3,
};

}  // namespace net

class MoreGame : public engine::Layer {
 public:
  // Where things are. The advertising area is open: a touch on its edge is outside it.
  static constexpr engine::Vec2 kBackButtonPosition{550, 1065};
  static constexpr float kBackButtonScale = 1.5f;
  static constexpr int kMenuZ = 3;
  static constexpr int kRequestLayerTag = 100;
  static constexpr engine::Vec2 kPicturePosition{120, 980};
  static constexpr float kPictureScale = 2.0f;
  static constexpr engine::Vec2 kTextPosition{650, 1010};
  static constexpr engine::Vec2 kTextAnchor{1.f, 0.5f};
  static constexpr float kTextSize = 30.f;
  static constexpr engine::Rect kAdvertisingArea{0, 880, 720, 193};  // x 0-720, y 880-1073
  static constexpr float kLobbyFadeSeconds = 0.8f;
  static constexpr int kTapSignZ = 4;        // above the picture and the back button
  static constexpr int kTapSignFrames = 45;  // how long the sign of a touch stays
  static constexpr const char* kTapSignText = "Opening the store page...";

  // The scene factory: a new scene holding a new more-games layer (empty if it failed).
  static std::shared_ptr<engine::Scene> scene();

  // Creation, in this order: touches on and the generator seeded with the clock; the back
  // button; the request layer sending the advertising text request; the picture download.
  // Fails only without a director or the game's services.
  bool init() override;

  // Every frame: the advertising text, its lines aligned left, right edge at x 650.
  void draw(engine::Canvas& canvas) override;

  // Only the beginning of a touch counts; moving, ending and cancelling do nothing.
  void onTouchBegan(const engine::Touch& touch) override;

  // The back button: to the lobby through a 0.8 s fade.
  void menuLobbyCallback();

  // A touch point strictly inside the advertising area.
  static bool inAdvertisingArea(engine::Vec2 point);

 private:
  void createBackButton();
  void requestAdvertisingText();
  void showPicture(const std::string& pictureUrl);

  std::shared_ptr<engine::Node> tapSign_;  // lit by a touch that opens the store page
};
