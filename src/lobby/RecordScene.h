#pragma once
// The shell of a screen over the player record and one list view: the main lobby, the battle
// lobby and the ranking screen.
//
// The scene keeps its own copy of the player record (MyInfo). It is read from the file when the
// scene is made and saved through records::RecordSync, so a purchase the store credits to the file
// meanwhile is neither written over nor lost. A file that is there but cannot be read leaves a
// blank record that is never saved.
//
// The scene is the data source and the delegate of its list (tableView); the list forgets the
// scene when the scene goes. Every change of scene goes through leave(): once one was asked for,
// leaving_ holds for the rest of the scene's life.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/SceneFlow.h"
#include "engine/ListView.h"
#include "engine/Node.h"
#include "records/FileOperation.h"
#include "records/RecordSync.h"
#include "records/Records.h"

namespace engine {
class Canvas;
struct HttpResponse;
}  // namespace engine

namespace lobby {

// The fade into a lobby, and out of one to any screen but the machines.
inline constexpr float kLobbyFadeSeconds = 0.8f;

// One image button of a scene's menu; the menu stands at (0, 0) above the list.
template <class Scene>
struct MenuButton {
  const char* up;
  const char* down;
  engine::Vec2 position;  // of the lower left corner
  void (Scene::*handler)();
  engine::Vec2 scale{1, 1};
};

class RecordScene : public engine::Layer,
                    public engine::TableViewDataSource,
                    public engine::TableViewDelegate {
 public:
  ~RecordScene() override;

  // The game ends: the player record is saved (a record holding nothing new writes nothing).
  void applicationWillTerminate() override { saveRecord(); }

  // --- the scene's state; read by its frame and by tests, written only by the scene.
  records::_filetag MyInfo{};
  records::FileOperation operation{writableDirectory()};
  std::shared_ptr<engine::TableView> tableView;

 protected:
  // The scene's class name, at the head of its own log lines.
  virtual const char* logName() const = 0;

  // The first step of init: false (logged, naming `screen`) without a director or the game's
  // services; otherwise the layer is set up and takes touches.
  bool startScene(const char* screen);
  // MyInfo from its file, over a blank record: a missing or unreadable file leaves it blank.
  records::ReadResult readRecord();
  void saveRecord();
  // Asks for the change (app::changeScene); true when it was asked for, and leaving_ from then on.
  bool leave(const app::SceneChange& change);
  // The list: `size` at `position`, scrolling in `direction`, this scene its data source and
  // delegate, added and loaded.
  void createList(engine::Size size, engine::Vec2 position, engine::ScrollDirection direction);

  // A menu button bound to its handler on this scene.
  struct MenuEntry {
    const char* up;
    const char* down;
    engine::Vec2 position;
    engine::Vec2 scale;
    std::function<void()> pressed;
  };
  template <class Scene, std::size_t N>
  std::vector<MenuEntry> menuOf(const MenuButton<Scene> (&buttons)[N]) {
    Scene* scene = static_cast<Scene*>(this);
    std::vector<MenuEntry> entries;
    for (const MenuButton<Scene>& b : buttons) {
      entries.push_back(
          {b.up, b.down, b.position, b.scale, [scene, h = b.handler] { (scene->*h)(); }});
    }
    return entries;
  }
  // The menu of `buttons`, in that order (a later one wins where two overlap), above the list.
  void addMenu(const std::vector<MenuEntry>& buttons);

  static std::string writableDirectory();
  double now() const;

  records::RecordSync recordSync_;  // the record against the file the store credits
  bool leaving_ = false;            // a change of scene was asked for
};

}  // namespace lobby
