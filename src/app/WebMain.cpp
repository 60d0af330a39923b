// tindarels in a web page: the game session called once per animation frame, the data folder
// (IndexedDB, mounted by web/tindarels.js) written through after every frame that changed it,
// and the page's hide and close running the desktop's quit save before that write.

#include <emscripten.h>

#include <cstdio>
#include <memory>

#include "app/Game.h"
#include "app/Settings.h"
#include "engine/backend/WebBackend.h"
#include "engine/io/Log.h"
#include "host/WebHost.h"

namespace {

std::unique_ptr<app::GameSession> g_game;
double g_last = 0;    // ms of the last animation frame
double g_behind = 0;  // ms of game time owed
bool g_scripted = false;

EM_JS(void, web_after_frame, (), { Module.tindarelsAfterFrame(); });
EM_JS(void, web_game_ended, (int status), { Module.tindarelsEnded(status); });

void end() {
  const int status = g_game->finish();
  g_game.reset();
  emscripten_cancel_main_loop();
  web_after_frame();
  web_game_ended(status);
}

// Frames keep the game's 60 a second whatever the display's rate: a 120 Hz display runs one every
// other animation frame, and a stall is not raced through afterwards.
void onAnimationFrame() {
  if (!g_game) return;
  const double now = emscripten_get_now();
  // A script's frames are counted, not timed (its clock is the script's): as many as fit.
  if (g_scripted) {
    do {
      if (!g_game->frame()) {
        end();
        return;
      }
    } while (emscripten_get_now() - now < 12.0);
    web_after_frame();
    return;
  }
  const double interval = g_game->frameInterval() * 1000.0;
  g_behind = std::min(g_behind + (now - g_last), 4 * interval);
  g_last = now;
  if (g_behind + 2.0 < interval) return;
  g_behind = std::max(0.0, g_behind - interval);
  if (!g_game->frame()) {
    end();
    return;
  }
  web_after_frame();
}

}  // namespace

// The page is hidden or closed (visibilitychange, pagehide): every live scene saves what it
// holds, as at the desktop game's end; the page writes the data folder out afterwards.
extern "C" EMSCRIPTEN_KEEPALIVE void tindarels_save() {
  if (!g_game) return;
  engine::log("web: the page is hidden; saving as the game's end does");
  g_game->save();
}

extern "C" EMSCRIPTEN_KEEPALIVE void tindarels_background(int background) {
  if (g_game) g_game->pause(background != 0);
  g_last = emscripten_get_now();
  g_behind = 0;
}

// Input from the page, in design coordinates (y up).
extern "C" EMSCRIPTEN_KEEPALIVE void tindarels_input(int type, int id, float x, float y) {
  engine::InputEvent e;
  e.type = static_cast<engine::InputEvent::Type>(type);
  e.touchId = id;
  e.position = {x, y};
  engine::WebBackend::queue(std::move(e));
}

extern "C" EMSCRIPTEN_KEEPALIVE void tindarels_text(const char* text) {
  engine::InputEvent e;
  e.type = engine::InputEvent::Type::Text;
  e.text = text;
  engine::WebBackend::queue(std::move(e));
}

int main(int argc, char** argv) {
  const app::SettingsResult parsed = app::parseSettings(argc, argv);
  if (parsed.exitCode) {
    std::fputs(parsed.message.c_str(), *parsed.exitCode == 0 ? stdout : stderr);
    return *parsed.exitCode;
  }
  app::Platform platform;
  platform.backend = engine::WebBackend::create();
  auto host = std::make_unique<host::WebHost>(
      host::WebStore{.approvesByItself = parsed.settings.script.empty()});
  platform.completePurchase = [store = host.get()](int index) {
    store->completePurchaseLater(index);
  };
  platform.host = std::move(host);
  platform.serverTransport = app::ServerTransport::InProcess;
  g_game = std::make_unique<app::GameSession>(parsed.settings, std::move(platform));
  if (const std::optional<int> failed = g_game->startFailure()) {
    g_game.reset();
    web_game_ended(*failed);
    return *failed;
  }
  g_scripted = !parsed.settings.script.empty();
  g_last = emscripten_get_now();
  g_behind = g_game->frameInterval() * 1000.0;
  emscripten_set_main_loop(onAnimationFrame, 0, false);
  return 0;
}
