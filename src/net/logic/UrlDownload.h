#pragma once
// Synchronous download of a picture into a file, for the more-games screen.
//
// The transfer blocks the calling thread, so its timeouts are short. The file at `path` is
// replaced only by a complete picture: the bytes go to a temporary file beside it, which is
// renamed over `path` only when the transfer ended without error, with a 2xx status, and the
// bytes begin with a PNG or JPEG signature. Any failure keeps the previous picture and leaves no
// temporary file behind.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace net {

struct DownloadOptions {
  std::chrono::milliseconds connectTimeout{2000};
  std::chrono::milliseconds totalTimeout{5000};  // the whole transfer, redirects included
  std::size_t maxBytes = 8 * 1024 * 1024;        // a larger body fails the download
  long maxRedirects = 5;
};

// The longest address taken, in bytes; a longer one is refused before any transfer.
inline constexpr std::size_t kMaxDownloadUrlBytes = 299;

// The bytes begin with the signature of a PNG or a JPEG file.
bool looksLikePicture(std::span<const std::uint8_t> head);

// Downloads `url` (http or https, also after redirects, which are followed) into `path`.
// True when `path` now holds the downloaded picture. False (with a log line saying why) when the
// address is refused, the temporary file cannot be created, the transfer fails or times out, the
// status is not 2xx, or the body is not a picture; `path` is then as it was.
bool downloadToFile(const std::string& url, const std::string& path,
                    const DownloadOptions& options = {});

}  // namespace net
