/*
 * Starts a private X server and learns its display number through a pipe: the server writes to the
 * inherited end while the constructor blocks on the other. The destructor terminates and reaps
 * that process. The free functions look the server up on PATH, switch leak checking in
 * address-sanitizer builds and feed made-up key events to SDL.
 */
#include "engine/testing/Xvfb.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

namespace engine::testkit {

#if defined(__SANITIZE_ADDRESS__)
void leakChecksOff() {
  // Disabling nests per thread, so each call needs its own leakChecksOn() on the same thread.
  __lsan_disable();
}
void leakChecksOn() {
  __lsan_enable();
}
#else
void leakChecksOff() {}
void leakChecksOn() {}
#endif

OwnXvfb::OwnXvfb() {
  int fds[2];
  if (::pipe(fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The child inherits the write end under the same descriptor number, so the number can go on its
  // command line.
  std::string fd = std::to_string(fds[1]);
  std::string program = "Xvfb", displayfd = "-displayfd", screen = "-screen", zero = "0",
              size = "1024x1400x24", nolisten = "-nolisten", tcp = "tcp";
  char* argv[] = {program.data(), displayfd.data(), fd.data(),  screen.data(), zero.data(),
                  size.data(),    nolisten.data(),  tcp.data(), nullptr};
  const bool started = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (!started) {
    // Zero keeps the destructor from signalling a process that was never started.
    pid_ = 0;
    ::close(fds[0]);
    return;
  }
  // Xvfb writes its display number once it takes connections.
  char text[16] = {};
  std::size_t got = 0;
  // The number may arrive in pieces, so reading goes on to a newline, end of file or a full
  // buffer. The parent's write end is closed by now, so a server that exits early ends the loop.
  // The last byte stays zero for strtol.
  while (got < sizeof text - 1) {
    const ssize_t n = ::read(fds[0], text + got, sizeof text - 1 - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    if (text[got - 1] == '\n') break;
  }
  ::close(fds[0]);
  // "99\n" becomes ":99". Without a leading digit the display stays empty, but pid_ is kept so
  // that the destructor still stops the process.
  if (got > 0 && text[0] >= '0' && text[0] <= '9') {
    display_ = ":" + std::to_string(std::strtol(text, nullptr, 10));
  }
}

OwnXvfb::~OwnXvfb() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

bool xvfbInstalled() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t colon = dirs.find(':', start);
    // For the last entry colon is npos, and substr cuts the oversized count to what is left.
    const std::string dir = dirs.substr(start, colon - start);
    if (!dir.empty() && ::access((dir + "/Xvfb").c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return false;
}

void pushKeyPress(SDL_Window* window, int key) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&e);
  }
}

}  // namespace engine::testkit
