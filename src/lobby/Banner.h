#pragma once
// The banner advertisement of the lobby, as a node of the lobby scene.
//
// Every operation is forwarded to the host's ad component; a host without one does nothing.
// The node draws nothing (the host shows the banner over the game). Its lifetime is the
// lobby's: when the node goes, the host's banner is hidden with it.

#include <memory>
#include <string_view>

#include "engine/Node.h"

namespace lobby {

inline constexpr int kBannerTag = 1000;
inline constexpr int kBannerSizeCode = 0;

class BannerNode : public engine::Node {
 public:
  // Creates the banner with the ad unit id, loads an ad, aligns it at the top centre (the
  // alignment codes horizontal 0, vertical 1), shows it and loads an ad again.
  static std::shared_ptr<BannerNode> create(std::string_view adUnitId);
  ~BannerNode() override;

  void show();
  void hide();
  bool shown() const { return shown_; }

 private:
  bool shown_ = false;
};

}  // namespace lobby

// The banner the lobby on screen shows, if any. It does not keep the banner alive: the banner
// goes with its lobby.
struct CXBuy {
  static std::weak_ptr<lobby::BannerNode> m_adView;
};
