// Short generated sounds, written as 16-bit mono PCM WAV files.
#pragma once

#include <string>
#include <vector>

#include "Catalogue.h"

namespace assetgen {

inline constexpr int kSampleRate = 22050;

// The samples of one sound, -1..1. Music tracks wrap their note tails round
// to the start, so they loop without a seam.
std::vector<float> synthesise(const Sound& sound);

bool writeWav(const std::string& path, const std::vector<float>& samples);

}  // namespace assetgen
