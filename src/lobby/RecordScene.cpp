#include "lobby/RecordScene.h"

#include "app/Services.h"
#include "engine/Director.h"
#include "engine/io/Log.h"

namespace lobby {

RecordScene::~RecordScene() {
  if (tableView) {
    tableView->setDataSource(nullptr);
    tableView->setDelegate(nullptr);
  }
}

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
    engine::log("%s: no director or no game services; the %s cannot start", logName(), screen);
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
  tableView->reloadData();
}

}  // namespace lobby
