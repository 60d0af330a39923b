/*
 * Gives the list screens their common start, record handling, list, menu and exit. startScene must
 * succeed before a scene builds on the layer, and readRecord fills the MyInfo that saveRecord
 * later hands to the same recordSync_.
 */
#include "lobby/RecordScene.h"

#include "app/Services.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/io/Log.h"

namespace lobby {
namespace {

constexpr int kMenuZ = 3;

}  // namespace

// The list is shared and may outlive this scene through another owner, so both pointers back to
// the scene are cleared first.
RecordScene::~RecordScene() {
  if (tableView) {
    tableView->setDataSource(nullptr);
    tableView->setDelegate(nullptr);
  }
}

// Runs while the member operation is being initialised, before any constructor body, so it is
// static and copes with having no director.
std::string RecordScene::writableDirectory() {
  engine::Director* director = engine::Director::current();
  return director ? director->writablePath() : std::string();
}

double RecordScene::now() const {
  engine::Director* director = engine::Director::current();
  return director ? director->clock().now() : 0.0;
}

bool RecordScene::startScene(const char* screen) {
  if (!engine::Director::current() || !app::hasServices()) {
    engine::logError("%s: no director or no game services; the %s cannot start", logName(), screen);
    return false;
  }
  if (!Layer::init()) return false;
  setTouchEnabled(true);
  return true;
}

records::ReadResult RecordScene::readRecord() {
  MyInfo = {};
  return recordSync_.readAtCreation(operation, MyInfo);
}

void RecordScene::saveRecord() {
  recordSync_.save(operation, MyInfo);
}

// leaving_ is set only once the change is accepted; a refused one leaves the flag as it was.
bool RecordScene::leave(const app::SceneChange& change) {
  if (!app::changeScene(change)) return false;
  leaving_ = true;
  return true;
}

void RecordScene::createList(engine::Size size, engine::Vec2 position,
                             engine::ScrollDirection direction) {
  tableView = engine::TableView::create(this, size);
  tableView->setDirection(direction);
  tableView->setDelegate(this);
  tableView->setPosition(position);
  addChild(tableView);
  // Comes last, so that loading finds the direction, delegate and position already set.
  tableView->reloadData();
}

void RecordScene::addMenu(const std::vector<MenuEntry>& buttons) {
  std::vector<std::shared_ptr<engine::MenuItemImage>> items;
  for (const MenuEntry& button : buttons) {
    // The handler is copied into the closure, since the entries may be gone when the button is
    // pressed.
    auto item = engine::MenuItemImage::create(
        button.up, button.down, [pressed = button.pressed](engine::MenuItemImage&) { pressed(); });
    // A button that could not be created is left out and the others keep their order.
    if (!item) continue;
    item->setAnchorPoint(engine::kAnchorBottomLeft);
    item->setPosition(button.position);
    item->setScaleX(button.scale.x);
    item->setScaleY(button.scale.y);
    items.push_back(std::move(item));
  }
  if (auto menu = engine::Menu::create(std::move(items))) {
    menu->setPosition(0, 0);
    addChild(menu, kMenuZ);
  }
}

}  // namespace lobby
