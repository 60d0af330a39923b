/*
 * Builds a PNG in memory without a compression library, and draws a picture to put in it.
 * encodePng lays the pixels out as rows, zlibStored wraps them in a zlib stream that holds them as
 * they are, and putChunk frames each part with its length and checksum. The picture is drawn into
 * an RGBA buffer first and then goes the same way.
 */
#include "Png.h"

#include <array>
#include <vector>

namespace gameserver {
namespace {

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // One step per bit, lowest bit first: 128 is shifted down to 1 in seven steps and the eighth
    // turns it into 0xEDB88320, so that is table[128].
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();
static_assert(kCrcTable[1] == 0x77073096u);

std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char b : bytes) c = kCrcTable[(c ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void putBigEndian(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The length counts the data alone, while the checksum covers the type and the data; that is why
// the two are joined before crc32. `type` is a four-letter literal, whose closing zero is left
// out.
void putChunk(std::string& out, const char (&type)[5], const std::string& data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string typed(type, 4);
  typed += data;
  out += typed;
  putBigEndian(out, crc32(typed));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string zlibStored(const std::string& raw) {
  std::string out = "\x78\x01";
  // A stored block gives its length in 16 bits, so 65535 is the most it can hold. 70000 bytes
  // become a block of 65535 with flag 0 and one of 4465 with flag 1.
  constexpr std::size_t kBlock = 65535;
  std::size_t at = 0;
  // The test comes last so that empty input still gets one final block, without which the stream
  // would have no end.
  do {
    const std::size_t n = std::min(kBlock, raw.size() - at);
    const bool last = at + n == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>((n >> 8) & 0xFF);
    // The length is repeated with its bits inverted, low byte first: 46176 (0xB460) is written 60
    // B4 9F 4B.
    out += static_cast<char>(~n & 0xFF);
    out += static_cast<char>((~n >> 8) & 0xFF);
    out.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  // Adler-32 of the uncompressed bytes, which closes a zlib stream. The cast keeps a byte such as
  // 0xFF at 255 where char is signed.
  std::uint32_t a = 1, b = 0;
  for (const char ch : raw) {
    a = (a + static_cast<std::uint8_t>(ch)) % 65521;
    b = (b + a) % 65521;
  }
  putBigEndian(out, (b << 16) | a);
  return out;
}

struct Rgb {
  std::uint8_t r, g, b;
};

}  // namespace

std::string encodePng(int width, int height, std::span<const std::uint8_t> rgba) {
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return {};
  }
  std::string header;
  putBigEndian(header, static_cast<std::uint32_t>(width));
  putBigEndian(header, static_cast<std::uint32_t>(height));
  header += "\x08\x06";            // 8 bits per channel, RGBA
  // Built by count because a literal of zeros would append nothing: += stops at the first zero.
  header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace

  // Each row is led by one filter byte, so a 120 pixel wide row takes 481 bytes and 96 of them
  // 46176.
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::string raw;
  raw.reserve((stride + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    raw.append(reinterpret_cast<const char*>(rgba.data()) + y * stride, stride);
  }

  std::string png = "\x89PNG\r\n\x1a\n";
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", zlibStored(raw));
  putChunk(png, "IEND", {});
  return png;
}

std::string generatedAdvertisingPicture() {
  constexpr int w = kGeneratedPictureWidth, h = kGeneratedPictureHeight;
  constexpr Rgb kNight{48, 16, 72}, kGold{236, 188, 52}, kReel{248, 244, 232};
  constexpr Rgb kSymbols[3] = {{214, 38, 48}, {40, 120, 220}, {52, 168, 72}};
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
  auto put = [&](int x, int y, Rgb c) {
    std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = 255;
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool border = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
      Rgb c = border ? kGold : kNight;
      // Three reel windows with a symbol in each.
      for (int reel = 0; reel < 3; ++reel) {
        // The windows start at x = 12, 46 and 80, each 30 wide with a gap of 4, so the last ends
        // before 110, clear of the border.
        const int left = 12 + reel * 34, top = 18;
        if (x >= left && x < left + 30 && y >= top && y < top + 60) {
          c = kReel;
          const int dx = x - (left + 15), dy = y - (top + 30);
          // A disc of radius 10 about the window's centre: an offset of (6, 8) gives 100 and is
          // inside, (8, 8) gives 128 and is not.
          if (dx * dx + dy * dy <= 100) c = kSymbols[reel];
        }
      }
      put(x, y, c);
    }
  }
  return encodePng(w, h, pixels);
}

}  // namespace gameserver
