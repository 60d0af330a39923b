#pragma once
// A desktop window showing the design screen as large as the window holds
// it with its shape kept, centred, the rest of the window in the design's
// background colour (black). The screen is composed in software at
// 720 x 1280 by the device's own kernels, as headless, then scaled once to
// the window (by the GPU when the accelerated renderer presents); a frame
// that is the same as the last one shown is not presented again.
//
// F11 toggles fullscreen (the picture keeps its shape there too); leaving
// it gives the window back its size and place from before.
//
// Input: the left mouse button is a touch (down, drag, up); SDL finger events
// are touches too. A mouse touch whose release the window never saw (let go
// outside it, or while it was minimised) ends as cancelled. Esc (and the Android back key) is the
// back key. F11 toggles fullscreen, F12 asks for a screenshot, closing the window asks to quit.
// Space and Return/Enter are Key::Action, the arrows Key::Left/Right/Up/Down (no repeats).
// While text input is active (an edit box has the focus), typed text,
// Backspace (repeating) and Return/Enter become text events, and no key presses a button.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// Where the design screen lies in a window (or renderer output) of the
// given size: the largest rectangle of its shape, centred.
SDL_Rect designInWindow(int windowWidth, int windowHeight);

// Where a window point (pixels, origin top left) lies on the design screen;
// a point beside the picture lies outside 0..720 x 0..1280.
Vec2 windowToDesign(Vec2 windowPoint, int windowWidth, int windowHeight);

// True when the machine has no GPU device node for a GL driver to use, so
// that an accelerated renderer could only be a software rasteriser.
bool noGpuDevice();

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
  // The renderer that shows the composed frame in the window.
  SDL_Renderer* presenter() const { return renderer_; }
  void toggleFullscreen();
  // Frames presented, and frames skipped as the same as the last one shown.
  long framesPresented() const { return presented_; }
  long framesSkipped() const { return skipped_; }

 private:
  WindowBackend(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* screen, SDL_Surface* frame,
                SDL_Renderer* composer);
  void handle(const SDL_Event& event, std::vector<InputEvent>& out);
  // The mouse touch ends as cancelled when its release cannot come any more.
  void releaseLost(std::vector<InputEvent>& out);

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* screen_;               // the frame's copy on the presenter
  SDL_Surface* frame_;                // the composed design screen
  SDL_Renderer* composer_;            // software, onto frame_
  std::vector<std::uint32_t> shown_;  // the frame last presented
  bool stale_ = true;                 // the window needs drawing whatever the frame
  long presented_ = 0;
  long skipped_ = 0;
  SDL_Rect windowed_{};  // size and place before fullscreen
  bool mouseDown_ = false;
  Vec2 lastMouse_{};  // design coordinates of the mouse touch's last event
};

}  // namespace engine
