/*
 * Reads the player key from its file, or makes and saves one when the file does not exist.
 * loadOrCreatePlayerKey is the entry: a file that opens must pass isPlayerKey, and a missing one
 * leads through makeKey to fillRandom and saveKey. Each failure ends in an empty optional, so a
 * caller gets either a well-formed key that is on disk or nothing.
 */
#include "app/PlayerKey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "engine/io/Log.h"

namespace app {
namespace {

constexpr std::size_t kKeyBytes = 16;
constexpr std::size_t kKeyDigits = 2 * kKeyBytes;
// A little more than a key and its line feed, so a longer file is seen as one.
constexpr std::size_t kReadLimit = kKeyDigits + 8;

std::string errnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// getentropy, not getrandom: the browser build's C library has only the former. A key is far
// below its 256-byte limit.
bool fillRandom(std::array<std::uint8_t, kKeyBytes>& bytes) {
  static_assert(kKeyBytes <= 256);
  if (::getentropy(bytes.data(), bytes.size()) != 0) {
    engine::logWarning("game: no random bytes for the player key: %s", errnoText(errno).c_str());
    return false;
  }
  return true;
}

bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so each round continues at `done`. An interrupted call
    // is repeated; a result of 0 counts as failure, which keeps the loop from spinning.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool saveKey(const std::string& dataDir, const std::string& path, const std::string& key) {
  const std::string temporary = path + ".tmp";
  // O_NOFOLLOW makes the open fail when the temporary name is a symbolic link, instead of
  // truncating the file it points to.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                        S_IRUSR | S_IWUSR);
  if (fd < 0) {
    engine::logWarning("game: cannot create %s: %s", temporary.c_str(), errnoText(errno).c_str());
    return false;
  }
  // A temporary file left by an earlier run keeps its mode through O_TRUNC.
  bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, key + "\n") && ::fsync(fd) == 0;
  // Kept now because close and unlink below may overwrite errno; the log line must name the first
  // failure.
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // Renamed only after the write, fsync and close succeeded, so the final name never points to a
  // half-written key.
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    engine::logWarning("game: cannot save %s: %s", path.c_str(), errnoText(error).c_str());
    return false;
  }
  // Syncing the folder makes the rename itself last. With an empty dataDir the path is relative,
  // hence ".". A failure here does not undo the saved key.
  const int dir =
      ::open(dataDir.empty() ? "." : dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::optional<std::string> makeKey(const std::string& dataDir, const std::string& path) {
  std::array<std::uint8_t, kKeyBytes> bytes{};
  if (!fillRandom(bytes)) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  key.reserve(kKeyDigits);
  for (const std::uint8_t b : bytes) {
    // High half first: the byte 0xA7 becomes "a7", so 16 bytes give 32 digits.
    key += kHex[b >> 4];
    key += kHex[b & 0x0F];
  }
  // An unsaved key is not handed out, since the next start would make a different one.
  if (!saveKey(dataDir, path, key)) return std::nullopt;
  engine::log("game: made a new player key in %s", path.c_str());
  return key;
}

}  // namespace

bool isPlayerKey(std::string_view text) {
  if (text.size() != kKeyDigits) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<std::string> loadOrCreatePlayerKey(const std::string& dataDir) {
  const std::string path = dataDir + std::string(kPlayerKeyFileName);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a file that does not exist leads to a new key. Any other error, such as a denied
    // permission, may hide a valid one.
    if (errno == ENOENT) return makeKey(dataDir, path);
    engine::logWarning("game: cannot read %s (%s); no player key is sent and the file is kept",
                       path.c_str(), errnoText(errno).c_str());
    return std::nullopt;
  }
  std::string text(kReadLimit, '\0');
  std::size_t got = 0;
  bool readFailed = false;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readFailed = true;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  // Drops one line feed at most: a key without it still passes, while "\r\n" leaves a '\r' that
  // isPlayerKey refuses.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (readFailed || !isPlayerKey(text)) {
    engine::logWarning("game: %s is damaged; no player key is sent and the file is kept",
                       path.c_str());
    return std::nullopt;
  }
  return text;
}

}  // namespace app
