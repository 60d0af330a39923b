/*
 * Shows the design screen in an SDL window and turns SDL events into design-space input. create()
 * sets up two renderers: a software composer that draws into a surface in memory, and a presenter
 * tied to the window. present() flushes the composer, compares its surface with the copy last
 * shown, and uploads and scales it when the pixels changed or the window was marked stale. Input
 * runs through pollEvents() and handle(), which map window points with the same letterbox
 * calculation that places the picture.
 */
#include "engine/backend/WindowBackend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "engine/io/Log.h"

namespace engine {

// The smaller ratio wins, so the whole screen fits. A 1000 x 1280 window gives k = min(1.39, 1) =
// 1, hence a 720 x 1280 picture at x = 140, y = 0. Window sizes below 1 count as 1 and the clamps
// keep w and h at 1 or more, so windowToDesign() can divide by them.
SDL_Rect designInWindow(int windowWidth, int windowHeight) {
  const int ww = std::max(windowWidth, 1), wh = std::max(windowHeight, 1);
  const double k =
      std::min(ww / static_cast<double>(kDesignWidth), wh / static_cast<double>(kDesignHeight));
  const int w = std::clamp(static_cast<int>(std::lround(kDesignWidth * k)), 1, ww);
  const int h = std::clamp(static_cast<int>(std::lround(kDesignHeight * k)), 1, wh);
  return {(ww - w) / 2, (wh - h) / 2, w, h};
}

// Takes off the picture's offset, scales to design units and flips y, as window rows count
// downwards. In a 540 x 960 window the offset is 0, so (270, 240) gives x = 270 * 720 / 540 = 360
// and y = 1280 - 240 * 1280 / 960 = 960.
Vec2 windowToDesign(Vec2 p, int windowWidth, int windowHeight) {
  const SDL_Rect r = designInWindow(windowWidth, windowHeight);
  const float w = static_cast<float>(r.w), h = static_cast<float>(r.h);
  return {(p.x - static_cast<float>(r.x)) * kDesignWidth / w,
          kDesignHeight - (p.y - static_cast<float>(r.y)) * kDesignHeight / h};
}

// With the error code, a /dev/dri that cannot be opened gives an empty loop instead of an
// exception, and so counts as no device.
bool noGpuDevice() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return false;
  }
  return true;
}

namespace {

// GL's own name of the device under a GL renderer ("llvmpipe (LLVM 15.0.6,
// 256 bits)", "NVIDIA GeForce ..."); empty for other renderers.
std::string glRendererName(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return {};
  const std::string_view name(info.name);
  // A renderer that is not GL gives back SDL's own name for it, such as "software", which
  // isSoftwareRasteriser() also knows. The prefix test takes in "opengles2" as well as "opengl".
  if (name.substr(0, 6) != "opengl") return std::string(name);
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  // Looked up at run time through SDL, and dependent on the GL context that the renderer just
  // made. If the lookup or the query fails, SDL's name stands in.
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string(name);
}

// The keys that press a screen's buttons.
std::optional<Key> buttonKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_SPACE:
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Action;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    default:
      // No value lets handle() go on to the keys with other uses, such as Escape and F11.
      return std::nullopt;
  }
}

}  // namespace

// Finds the names anywhere in the string, with case counting: "llvmpipe (LLVM 15.0.6, 256 bits)"
// matches by its first word.
bool isSoftwareRasteriser(std::string_view name) {
  for (const std::string_view soft :
       {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader", "software"}) {
    if (name.find(soft) != std::string_view::npos) return true;
  }
  return false;
}

// A step that fails for good releases what the earlier steps made before returning null, so the
// constructor can count on all five pointers being set.
std::unique_ptr<WindowBackend> WindowBackend::create(const WindowSettings& settings) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    logWarning("window: no video: %s", SDL_GetError());
    return nullptr;
  }
  // The limits keep the window between 72 x 128 and 2880 x 5120.
  const double scale = std::clamp(settings.scale, 0.1, 4.0);
  const int w = static_cast<int>(std::lround(kDesignWidth * scale));
  const int h = static_cast<int>(std::lround(kDesignHeight * scale));
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window) {
    logWarning("window: cannot create the window: %s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  // SDL reads this hint when a texture is created, so it has to be set before the screen texture
  // is made for the scaling to be smooth.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_Renderer* renderer = nullptr;
  std::string why;
  if (settings.renderer == RendererChoice::Auto && noGpuDevice()) {
    // Without a GPU device a GL renderer could only be a software one;
    // building it to find that out costs tens of megabytes.
    why = "auto: no GPU device in /dev/dri";
  } else if (settings.renderer != RendererChoice::Software) {
    renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    const std::string gpu = renderer ? glRendererName(renderer) : std::string();
    // No accelerated renderer is not the end: the reason is kept for the log and the software step
    // below takes over, even when Accelerated was asked for.
    if (!renderer) {
      why = std::string("no accelerated renderer: ") + SDL_GetError();
    } else if (settings.renderer == RendererChoice::Auto && isSoftwareRasteriser(gpu)) {
      why = "auto: the GPU renderer is " + gpu + ", a software rasteriser";
      SDL_DestroyRenderer(renderer);
      renderer = nullptr;
      // A window made for GL presents through GL; a new one presents directly.
      SDL_DestroyWindow(window);
      window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, w, h, flags);
      if (!window) {
        logWarning("window: cannot create the window: %s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
      }
    } else {
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(renderer, &info);
      log("window: accelerated renderer %s%s%s (%s)", info.name ? info.name : "?",
          gpu.empty() ? "" : " on ", gpu.c_str(),
          settings.renderer == RendererChoice::Auto ? "auto" : "asked for");
    }
  } else {
    why = "asked for";
  }
  if (!renderer) {
    // Presenting the software renderer's frame through an emulated GL surface
    // costs far more than drawing it; the window's own framebuffer is used.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer) log("window: software renderer (%s)", why.c_str());
  }
  // Each of the three objects is made only if the one before it exists, so the single test of
  // composer covers them all. Texture and surface share one pixel format because SDL_UpdateTexture
  // copies bytes without converting them.
  SDL_Texture* screen =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   static_cast<int>(kDesignWidth), static_cast<int>(kDesignHeight))
               : nullptr;
  SDL_Surface* frame = screen ? SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(kDesignWidth),
                                                               static_cast<int>(kDesignHeight), 32,
                                                               SDL_PIXELFORMAT_ARGB8888)
                              : nullptr;
  SDL_Renderer* composer = frame ? SDL_CreateSoftwareRenderer(frame) : nullptr;
  if (!composer) {
    logWarning("window: cannot create the renderer: %s", SDL_GetError());
    if (frame) SDL_FreeSurface(frame);
    if (screen) SDL_DestroyTexture(screen);
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  return std::unique_ptr<WindowBackend>(
      new WindowBackend(window, renderer, screen, frame, composer));
}

WindowBackend::WindowBackend(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* screen,
                             SDL_Surface* frame, SDL_Renderer* composer)
    : window_(window), renderer_(renderer), screen_(screen), frame_(frame), composer_(composer) {
  // The device draws with the composer, not with the window's renderer.
  device_ = std::make_unique<RenderDevice>(composer, nullptr, frame);
  // One 32-bit value per pixel, rows without padding: 720 * 1280 = 921600. The zeros put here are
  // not compared with a frame, as stale_ starts true and the first present() overwrites them.
  shown_.resize(static_cast<std::size_t>(frame->w) * static_cast<std::size_t>(frame->h));
  // SDL starts with text input on; it stays off until an edit box is focused.
  SDL_StopTextInput();
}

WindowBackend::~WindowBackend() {
  // The order of creation reversed: the composer goes before the surface it draws into, the
  // texture before its renderer, and the renderer before its window.
  device_.reset();
  SDL_DestroyRenderer(composer_);
  SDL_FreeSurface(frame_);
  SDL_DestroyTexture(screen_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void WindowBackend::toggleFullscreen() {
  // The desktop flag contains the bit of plain fullscreen, so either kind counts as full.
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!full) {
    // Taken before the switch, while SDL still reports the windowed place and size.
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    // Without a window manager nothing else gives the window back its size.
    if (windowed_.w > 0 && windowed_.h > 0) {
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
  }
  // The composed frame may be unchanged, and present() would skip it without this mark.
  stale_ = true;
}

void WindowBackend::setTextInputActive(bool active) {
  // Repeated calls with the same state do nothing, so text input is not started or stopped twice.
  if (active == (SDL_IsTextInputActive() == SDL_TRUE)) return;
  if (active) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void WindowBackend::pollEvents(std::vector<InputEvent>& out) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event, out);
}

// Appends to out without clearing it. One SDL event may add nothing, one event, or two: minimising
// during a mouse touch adds the cancel and then EnterBackground.
void WindowBackend::handle(const SDL_Event& event, std::vector<InputEvent>& out) {
  using Type = InputEvent::Type;
  int ww = 0, wh = 0;
  // Mouse positions are measured in the window's size, while present() places the picture by the
  // renderer's output size.
  SDL_GetWindowSize(window_, &ww, &wh);
  auto mouse = [&](int x, int y) {
    return windowToDesign({static_cast<float>(x), static_cast<float>(y)}, ww, wh);
  };
  // SDL gives finger positions as fractions of the window, so they are scaled up first: 0.5 across
  // a window 540 wide is 270.
  auto finger = [&](const SDL_TouchFingerEvent& f) {
    return windowToDesign({f.x * static_cast<float>(ww), f.y * static_cast<float>(wh)}, ww, wh);
  };
  // Finger ids are large numbers; 0 is the mouse.
  auto fingerId = [](SDL_FingerID id) { return static_cast<int>((id & 0x3fffffff) + 1); };

  switch (event.type) {
    case SDL_QUIT:
      out.push_back({Type::Quit, 0, {}});
      break;
    case SDL_WINDOWEVENT:
      stale_ = true;  // resized, shown, uncovered: drawn again at the next frame
      // SDL by default also sends SDL_QUIT when the last window closes, so one close can give two
      // Quit events.
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) out.push_back({Type::Quit, 0, {}});
      if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        // Goes first so that the touch has ended before the program is told it is in the
        // background.
        releaseLost(out);
        out.push_back({Type::EnterBackground, 0, {}});
      }
      if (event.window.event == SDL_WINDOWEVENT_RESTORED) {
        out.push_back({Type::EnterForeground, 0, {}});
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      out.push_back({Type::EnterBackground, 0, {}});
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      out.push_back({Type::EnterForeground, 0, {}});
      break;
    case SDL_MOUSEBUTTONDOWN:
      // SDL can make mouse events out of touches, marked with SDL_TOUCH_MOUSEID. They are dropped
      // here and below, or one touch would be reported twice, as finger and as mouse.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      mouseDown_ = true;
      lastMouse_ = mouse(event.button.x, event.button.y);
      out.push_back({Type::TouchBegan, 0, lastMouse_});
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
      if ((event.motion.state & SDL_BUTTON_LMASK) == 0) {
        releaseLost(out);  // released where the window could not see it
        break;
      }
      lastMouse_ = mouse(event.motion.x, event.motion.y);
      out.push_back({Type::TouchMoved, 0, lastMouse_});
      break;
    case SDL_MOUSEBUTTONUP:
      // The mouseDown_ test drops a release whose touch was already cancelled or never began here.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
          !mouseDown_) {
        break;
      }
      mouseDown_ = false;
      out.push_back({Type::TouchEnded, 0, mouse(event.button.x, event.button.y)});
      break;
    case SDL_FINGERDOWN:
      // The id keeps its low 30 bits and gains 1, so SDL's id 0 becomes 1 and cannot be mistaken
      // for the mouse; the largest result, 0x40000000, still fits an int.
      out.push_back({Type::TouchBegan, fingerId(event.tfinger.fingerId), finger(event.tfinger)});
      break;
    case SDL_FINGERMOTION:
      out.push_back({Type::TouchMoved, fingerId(event.tfinger.fingerId), finger(event.tfinger)});
      break;
    case SDL_FINGERUP:
      out.push_back({Type::TouchEnded, fingerId(event.tfinger.fingerId), finger(event.tfinger)});
      break;
    case SDL_TEXTINPUT:
      out.push_back({Type::Text, 0, {}, event.text.text});
      break;
    case SDL_KEYDOWN:
      // Stands before the repeat test so that a held Backspace goes on deleting; the keys below
      // act once per press.
      if (SDL_IsTextInputActive() && event.key.keysym.sym == SDLK_BACKSPACE) {
        out.push_back({Type::TextBackspace, 0, {}});
        break;
      }
      if (event.key.repeat) break;
      if (SDL_IsTextInputActive() &&
          (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)) {
        out.push_back({Type::TextReturn, 0, {}});
        break;
      }
      // While an edit box has the keyboard, the space and the arrows are its own.
      if (const std::optional<Key> key = buttonKey(event.key.keysym.sym);
          key && !SDL_IsTextInputActive()) {
        InputEvent pressed{Type::Key, 0, {}};
        pressed.key = *key;
        out.push_back(pressed);
        break;
      }
      // Escape, F11 and F12 work during text input too. Space and the arrows also come here then,
      // and match nothing.
      switch (event.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
          out.push_back({Type::BackKey, 0, {}});
          break;
        case SDLK_F11:
          toggleFullscreen();
          break;
        case SDLK_F12:
          out.push_back({Type::Screenshot, 0, {}});
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

// Adds nothing when no mouse touch is held. The cancel carries the last position seen, as the
// release itself brought none.
void WindowBackend::releaseLost(std::vector<InputEvent>& out) {
  if (!mouseDown_) return;
  mouseDown_ = false;
  out.push_back({InputEvent::Type::TouchCancelled, 0, lastMouse_});
}

void WindowBackend::present() {
  // Draws still waiting in the composer's batch must reach frame_ before its bytes are compared or
  // copied.
  SDL_RenderFlush(composer_);
  const std::size_t rowBytes = static_cast<std::size_t>(frame_->w) * 4;
  // Rows are compared one at a time because the surface's pitch may include padding that shown_
  // does not have. The loop ends at the first row that differs, and a stale window compares
  // nothing.
  bool same = !stale_;
  for (int y = 0; same && y < frame_->h; ++y) {
    same = std::memcmp(
               static_cast<const std::uint8_t*>(frame_->pixels) + y * frame_->pitch,
               shown_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame_->w),
               rowBytes) == 0;
  }
  if (same) {
    ++skipped_;
    return;
  }
  for (int y = 0; y < frame_->h; ++y) {
    std::memcpy(shown_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame_->w),
                static_cast<const std::uint8_t*>(frame_->pixels) + y * frame_->pitch, rowBytes);
  }
  stale_ = false;
  ++presented_;
  SDL_UpdateTexture(screen_, nullptr, frame_->pixels, frame_->pitch);
  int w = 0, h = 0;
  // Asked for at each presented frame, so a resized window needs no more than the stale mark to
  // get a newly placed picture.
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const SDL_Rect picture = designInWindow(w, h);
  // The design's background beside the picture: the colour every frame starts from.
  SDL_SetRenderDrawColor(renderer_, kOpaqueBlack.r, kOpaqueBlack.g, kOpaqueBlack.b, 255);
  // SDL does not promise that the back buffer survives a present, so the bars beside the picture
  // are painted again each time.
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, screen_, nullptr, &picture);
  SDL_RenderPresent(renderer_);
}

}  // namespace engine
