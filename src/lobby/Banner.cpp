/*
 * Keeps a scene node and the host's ad banner in step. Showing or hiding changes the node first
 * and then looks the host up afresh, so the node still works once the services are gone.
 */
#include "lobby/Banner.h"

#include "app/Services.h"
#include "host/Host.h"

std::weak_ptr<lobby::BannerNode> CXBuy::m_adView;

namespace lobby {
namespace {

// Scenes may outlive the game's services at shutdown; the banner is then gone with the host.
host::Host* bannerHost() {
  return app::hasServices() ? &app::services().host : nullptr;
}

}  // namespace

std::shared_ptr<BannerNode> BannerNode::create(std::string_view adUnitId) {
  auto banner = engine::create<BannerNode>();
  if (!banner) return nullptr;
  banner->setTag(kBannerTag);
  if (host::Host* h = bannerHost()) {
    h->createBanner(kBannerSizeCode, adUnitId);
    h->loadBanner();
    h->setBannerAlignment(host::BannerAlignment::Top);
  }
  banner->show();
  if (host::Host* h = bannerHost()) h->loadBanner();
  return banner;
}

BannerNode::~BannerNode() {
  // A banner already hidden by hand does not ask the host to hide it again.
  if (shown_) hide();
}

void BannerNode::show() {
  setVisible(true);
  shown_ = true;
  if (host::Host* h = bannerHost()) h->setBannerVisible(true);
}

void BannerNode::hide() {
  setVisible(false);
  shown_ = false;
  if (host::Host* h = bannerHost()) h->setBannerVisible(false);
}

}  // namespace lobby
