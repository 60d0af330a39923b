#pragma once
// A desktop window showing the design screen stretched to the whole window
// (exact fit: both axes, aspect not kept).
//
// Input: the left mouse button is a touch (down, drag, up); SDL finger events
// are touches too. A mouse touch whose release the window never saw (let go
// outside it, or while it was minimised) ends as cancelled. Esc (and the Android back key) is the
// back key. F11 toggles fullscreen, F12 asks for a screenshot, closing the window asks to quit.
// Space and Return/Enter are Key::Action, the arrows Key::Left/Right/Up/Down (no repeats).
// While text input is active (an edit box has the focus), typed text,
// Backspace (repeating) and Return/Enter become text events, and no key presses a button.

#include <memory>
#include <string>
#include <string_view>

#include "engine/backend/Backend.h"

struct SDL_Window;

namespace engine {

// Which SDL renderer draws the window.
//   Accelerated: the GPU's renderer (the software one when there is none).
//   Software: SDL's software renderer, presented without an emulated GL
//     (framebuffer acceleration off, unless SDL_FRAMEBUFFER_ACCELERATION says
//     otherwise).
//   Auto: the GPU's renderer when the GPU is real hardware; on a machine
//     whose GL is itself a software rasteriser (llvmpipe, softpipe,
//     SwiftShader), the software renderer: presenting through an emulated GL
//     costs several times the CPU of drawing in software.
// The choice is logged.
enum class RendererChoice { Auto, Software, Accelerated };

struct WindowSettings {
  std::string title = "Tindarels";
  // Window size as a fraction of the design screen: 0.75 gives 540 x 960.
  double scale = 0.75;
  bool fullscreen = false;
  RendererChoice renderer = RendererChoice::Auto;
};

// True when the name SDL or GL gives a renderer is that of a rasteriser in
// software rather than a GPU.
bool isSoftwareRasteriser(std::string_view rendererName);

// Where a window point (pixels, origin top left) lies on the design screen.
Vec2 windowToDesign(Vec2 windowPoint, int windowWidth, int windowHeight);

class WindowBackend final : public Backend {
 public:
  // Null when there is no display or SDL cannot make the window (logged).
  static std::unique_ptr<WindowBackend> create(const WindowSettings& settings = {});
  ~WindowBackend() override;

  void pollEvents(std::vector<InputEvent>& out) override;
  void present() override;
  bool realTime() const override { return true; }
  void setTextInputActive(bool active) override;

  SDL_Window* window() const { return window_; }
  void toggleFullscreen();

 private:
  WindowBackend(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* screen);
  void handle(const SDL_Event& event, std::vector<InputEvent>& out);
  // The mouse touch ends as cancelled when its release cannot come any more.
  void releaseLost(std::vector<InputEvent>& out);

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* screen_;
  bool mouseDown_ = false;
  Vec2 lastMouse_{};  // design coordinates of the mouse touch's last event
};

}  // namespace engine
