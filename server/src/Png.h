#pragma once
// A small PNG writer (8-bit RGBA, uncompressed deflate), enough for the generated advertising
// picture; and that picture.

#include <cstdint>
#include <span>
#include <string>

namespace gameserver {

// `rgba` holds width x height pixels, rows top down, four bytes each. Empty when the sizes do
// not match or are not positive.
std::string encodePng(int width, int height, std::span<const std::uint8_t> rgba);

// The advertising picture served when no folder provides one: 120 x 96, which the more-games
// screen shows doubled over its advertising area.
inline constexpr int kGeneratedPictureWidth = 120;
inline constexpr int kGeneratedPictureHeight = 96;
std::string generatedAdvertisingPicture();

}  // namespace gameserver
